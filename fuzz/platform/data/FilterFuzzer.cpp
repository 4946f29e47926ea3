// Parses arbitrary filter texts and evaluates what parses against a fixed row. Syntax
// errors and conversion errors are expected (they raise the system's exceptions); any
// crash, hang or other exception is a finding.
#include "platform/data/FilterExpression.h"

#include <cstddef>
#include <cstdint>

namespace {

class FixedRow : public TFilterRow
{
public:
    Variant FieldValue(int index) const override
    {
        switch (index % 5) {
        case 0: return QStringLiteral("Smith");
        case 1: return 42;
        case 2: return true;
        case 3: return Null();
        default: return 2.5;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const TFilterExpression expression = TFilterExpression::Parse(text);
        for (const bool caseInsensitive : {false, true}) {
            TFilterCompareRules rules;
            rules.CaseInsensitive = caseInsensitive;
            rules.PartialCompare = !caseInsensitive;
            try {
                (void)expression.Evaluate(FixedRow(), rules);
            } catch (const EVariantError &) {
            }
        }
    } catch (const EDatabaseError &) {
    }
    return 0;
}
