/*
 * Checks how a comma-separated attachment list is split into names, both as given and with quotes
 * removed. Walk collects what the callback receives, so order and number of names are compared
 * too.
 */
#include "mail/AttachmentNames.h"

#include "tests/support/QStringPrinter.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList Walk(const QString &AList, TAttachmentNameForm AForm)
{
    QStringList names;
    ForEachAttachmentName(AList, AForm, [&names](const QString &AName) { names << AName; });
    return names;
}

TEST(AttachmentNames, WalksUpToTheFirstEmptyName)
{
    // A name counts as empty before its quotes are removed: a bare leading comma ends the walk at
    // once, whereas "" goes on and reaches the callback as an empty string.
    const struct
    {
        QString list;
        QStringList asGiven;
        QStringList unquoted;
    } cases[] = {
        {"", {}, {}},
        {"a.pdf", {"a.pdf"}, {"a.pdf"}},
        {"a.pdf,b.pdf", {"a.pdf", "b.pdf"}, {"a.pdf", "b.pdf"}},
        {"a.pdf,,b.pdf", {"a.pdf"}, {"a.pdf"}},
        {",a.pdf", {}, {}},
        {"a.pdf,", {"a.pdf"}, {"a.pdf"}},
        {"\"/tmp/x y.pdf\",b.pdf", {"\"/tmp/x y.pdf\"", "b.pdf"}, {"/tmp/x y.pdf", "b.pdf"}},
        {"\"\",b.pdf", {"\"\"", "b.pdf"}, {"", "b.pdf"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        EXPECT_EQ(Walk(c.list, TAttachmentNameForm::anAsGiven), c.asGiven);
        EXPECT_EQ(Walk(c.list, TAttachmentNameForm::anQuotesRemoved), c.unquoted);
    }
}

} // namespace
