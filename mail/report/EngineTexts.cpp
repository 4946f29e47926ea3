/*
 * Looks each text up at the moment it is asked for and caches nothing, through one helper that
 * fixes the translation context. A text without a translation comes back in English as written
 * here.
 */
#include "mail/report/EngineTexts.h"

#include <QCoreApplication>

namespace {

QString Translate(const char *text)
{
    return QCoreApplication::translate("ReportEngine", text);
}

} // namespace

QString TppTexts::Cancel() { return Translate("Cancel"); }
QString TppTexts::Close() { return Translate("Close"); }
QString TppTexts::PrintReport() { return Translate("Print Report"); }
QString TppTexts::AutoSearch() { return Translate("Auto Search"); }
QString TppTexts::WholePage() { return Translate("Whole Page"); }
QString TppTexts::PageWidth() { return Translate("Page Width"); }
QString TppTexts::Zoom100() { return Translate("100 %"); }
QString TppTexts::FirstPage() { return Translate("First Page"); }
QString TppTexts::PriorPage() { return Translate("Prior Page"); }
QString TppTexts::NextPage() { return Translate("Next Page"); }
QString TppTexts::LastPage() { return Translate("Last Page"); }

QString TppTexts::PrintingPage(int page, int count)
{
    // The numbers go in after the lookup, so one catalogue entry serves all pages, and a
    // translation may put %2 before %1.
    return Translate("Printing page %1 of %2").arg(page).arg(count);
}
