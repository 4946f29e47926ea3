#pragma once

// The fields the error-log viewer shows of a stored exception report. Reports come in two
// forms: the HTML form, read through its plain-text lines, and the plain form, read line by
// line. A report that does not parse leaves its fields empty.

#include <QString>
#include <QStringList>

struct TErrorLogReportFields
{
    QString Description;
    QString User;
    QString ProgramPart;
    QString SystemDate;
    bool Silently = false;

    friend bool operator==(const TErrorLogReportFields &, const TErrorLogReportFields &) = default;
};

namespace ErrorLogReport {

// The value of a label in the plain-text lines of an HTML report: the line after the first
// line that, trimmed and without double quotes, begins with the label (without regard to
// case), trimmed; empty when there is no such line or it is the last one.
QString HtmlLabelValue(const QStringList &ALines, const QString &ALabel);

// The fields of an HTML report from its plain-text lines: Description from "2.6 Message", else
// "2.5 Message"; SystemDate from "0.5 System date", else AToday; User from "Name :", else
// "0.3 Name" (a value that is the label "0.4 Terminal name :" counts as empty), else
// "Terminal name", else "0.4 Terminal name"; ProgramPart from "1.2 Name/Description";
// Silently when "Silent mode :" gives "TRUE" in any letter case.
TErrorLogReportFields ParseHtmlReportLines(const QStringList &ALines, const QString &AToday);

// The fields of an HTML report: the text runs the mail library's HTML scanner (THTMLParser)
// finds in the note's lines, read by ParseHtmlReportLines. The scanner joins a run that spans
// lines and never hands on the text after the last tag.
TErrorLogReportFields ParseHtmlReport(const QString &ANote, const QString &AToday);

// The fields of a plain report: each from the first line containing its label, the text after
// the line's first ":", trimmed. Description "2.6 Message", ProgramPart "2.3 Module Name",
// User "0.2 Name", SystemDate "0.4 System date"; Silently when "0.5 Silently" gives "TRUE".
TErrorLogReportFields ParsePlainReport(const QString &ANote);

} // namespace ErrorLogReport
