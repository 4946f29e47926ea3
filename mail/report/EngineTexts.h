#pragma once

#include <QString>

// The report engine's own texts, translated under the context "ReportEngine"
// (QCoreApplication::translate): read them anew after a language change.
namespace TppTexts {
QString Cancel();
QString Close();
QString PrintReport();
QString AutoSearch();
QString WholePage();
QString PageWidth();
QString Zoom100();
QString FirstPage();
QString PriorPage();
QString NextPage();
QString LastPage();
// "Printing page 2 of 3".
QString PrintingPage(int page, int count);
} // namespace TppTexts
