#include "platform/core/IniFile.h"

#include "platform/core/Conversions.h"
#include "platform/core/StringList.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

bool SameName(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// True when Seen already holds Name without regard to case; else adds it.
bool AlreadySeen(QSet<QString> &seen, const QString &name)
{
    const QString folded = name.toCaseFolded();
    if (seen.contains(folded))
        return true;
    seen.insert(folded);
    return false;
}

bool HasLineBreak(const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); }

// The line break a text uses first; CRLF when it has none.
QString DetectLineBreak(const QString &text)
{
    const auto at = std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (at == text.end() || (*at == u'\r' && at + 1 != text.end() && at[1] == u'\n'))
        return QStringLiteral("\r\n");
    return *at == u'\n' ? QStringLiteral("\n") : QStringLiteral("\r");
}

} // namespace

TCustomIniFile::TCustomIniFile(const QString &fileName) : m_fileName(fileName)
{
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.exists())
        return;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            Parse(DecodeTextFile(bytes, &m_encoding));
            return;
        }
    }
    m_unreadable = true;
}

TCustomIniFile::~TCustomIniFile() = default;

void TCustomIniFile::Parse(const QString &text)
{
    m_sections.clear();
    m_lineBreak = DetectLineBreak(text);
    for (const QString &line : SplitLines(text)) {
        const QString trimmed = Trim(line);
        const qsizetype closing = trimmed.lastIndexOf(u']');
        if (trimmed.startsWith(u'[') && closing > 0) {
            m_sections.push_back(Section{line, Trim(trimmed.mid(1, closing - 1)), false, {}});
            continue;
        }
        if (m_sections.empty())
            m_sections.push_back(Section{QString(), QString(), true, {}});
        Line entry{line, QString(), QString(), false};
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals >= 0 && !trimmed.startsWith(u';')) {
            entry.key = Trim(trimmed.left(equals));
            entry.value = Trim(trimmed.mid(equals + 1));
            entry.isKey = true;
        }
        m_sections.back().lines.push_back(std::move(entry));
    }
}

const TCustomIniFile::Section *TCustomIniFile::FindSection(const QString &name) const
{
    const auto it = std::find_if(m_sections.begin(), m_sections.end(), [&](const Section &section) {
        return !section.noHeader && SameName(section.name, name);
    });
    return it == m_sections.end() ? nullptr : &*it;
}

TCustomIniFile::Section *TCustomIniFile::FindSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).FindSection(name));
}

const TCustomIniFile::Line *TCustomIniFile::FindKey(const Section &section, const QString &ident)
{
    const auto it = std::find_if(section.lines.begin(), section.lines.end(),
                                 [&](const Line &line) { return line.isKey && SameName(line.key, ident); });
    return it == section.lines.end() ? nullptr : &*it;
}

QString TCustomIniFile::Unquote(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

void TCustomIniFile::CheckName(const QString &section, const QString &ident, const QString &value)
{
    const QString trimmedIdent = Trim(ident);
    if (HasLineBreak(section) || section.contains(u']'))
        throw EIniFileException(QStringLiteral("Invalid INI section name '%1'").arg(section));
    if (HasLineBreak(ident) || ident.contains(u'=') || trimmedIdent.startsWith(u';')
        || trimmedIdent.startsWith(u'['))
        throw EIniFileException(QStringLiteral("Invalid INI key name '%1'").arg(ident));
    if (HasLineBreak(value))
        throw EIniFileException(QStringLiteral("Invalid INI value for key '%1': it contains a line break").arg(ident));
}

QString TCustomIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    const Section *found = FindSection(section);
    const Line *line = found ? FindKey(*found, ident) : nullptr;
    return line ? Unquote(line->value) : defaultValue;
}

int TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TCustomIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue) const
{
    return StrToFloatDef(ReadString(section, ident, QString()), defaultValue);
}

void TCustomIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    CheckName(section, ident, value);
    Section *found = FindSection(section);
    if (!found) {
        const QString name = Trim(section);
        m_sections.push_back(Section{QLatin1Char('[') + name + QLatin1Char(']'), name, false, {}});
        found = &m_sections.back();
    }
    const QString trimmedValue = Trim(value);
    auto &lines = found->lines;
    const auto keyLine = std::find_if(lines.begin(), lines.end(),
                                      [&](const Line &line) { return line.isKey && SameName(line.key, ident); });
    if (keyLine != lines.end()) {
        keyLine->value = trimmedValue;
        keyLine->text = keyLine->key + QLatin1Char('=') + trimmedValue;
    } else {
        // After the section's last line that is not blank, so that blank lines before the next
        // section stay there.
        auto at = lines.end();
        while (at != lines.begin() && Trim(std::prev(at)->text).isEmpty())
            --at;
        const QString key = Trim(ident);
        lines.insert(at, Line{key + QLatin1Char('=') + trimmedValue, key, trimmedValue, true});
    }
    Changed();
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

void TCustomIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCustomIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

void TCustomIniFile::ReadSection(const QString &section, TStrings &strings) const
{
    strings.BeginUpdate();
    strings.Clear();
    if (const Section *found = FindSection(section)) {
        QSet<QString> seen;
        for (const Line &line : found->lines) {
            if (line.isKey && !AlreadySeen(seen, line.key))
                strings.Add(line.key);
        }
    }
    strings.EndUpdate();
}

void TCustomIniFile::ReadSections(TStrings &strings) const
{
    strings.BeginUpdate();
    strings.Clear();
    QSet<QString> seen;
    for (const Section &section : m_sections) {
        if (!section.noHeader && !AlreadySeen(seen, section.name))
            strings.Add(section.name);
    }
    strings.EndUpdate();
}

void TCustomIniFile::ReadSectionValues(const QString &section, TStrings &strings) const
{
    TStringList keys;
    ReadSection(section, keys);
    strings.BeginUpdate();
    strings.Clear();
    for (int i = 0; i < keys.Count(); ++i)
        strings.Add(keys[i] + QLatin1Char('=') + ReadString(section, keys[i], QString()));
    strings.EndUpdate();
}

bool TCustomIniFile::SectionExists(const QString &section) const
{
    const Section *found = FindSection(section);
    return found && std::any_of(found->lines.begin(), found->lines.end(), [](const Line &line) { return line.isKey; });
}

bool TCustomIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const Section *found = FindSection(section);
    return found && FindKey(*found, ident);
}

void TCustomIniFile::DeleteKey(const QString &section, const QString &ident)
{
    Section *found = FindSection(section);
    if (!found)
        return;
    const auto removed = std::erase_if(found->lines,
                                       [&](const Line &line) { return line.isKey && SameName(line.key, ident); });
    if (removed)
        Changed();
}

void TCustomIniFile::EraseSection(const QString &section)
{
    const auto removed = std::erase_if(m_sections, [&](const Section &candidate) {
        return !candidate.noHeader && SameName(candidate.name, section);
    });
    if (removed)
        Changed();
}

void TCustomIniFile::UpdateFile()
{
    if (m_fileName.isEmpty())
        return;
    if (m_unreadable)
        throw EIniFileException(QStringLiteral("Unable to write to %1: it could not be read").arg(m_fileName));
    QSaveFile file(m_fileName);
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.write(EncodeTextFile(Text(), m_encoding)) >= 0 && file.commit();
    if (!written)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(m_fileName));
}

QString TCustomIniFile::Text() const
{
    QString text;
    const auto addLine = [&](const QString &line) {
        text += line;
        text += m_lineBreak;
    };
    for (const Section &section : m_sections) {
        if (!section.noHeader)
            addLine(section.header);
        for (const Line &line : section.lines)
            addLine(line.text);
    }
    return text;
}

void TCustomIniFile::SetText(const QString &text)
{
    m_unreadable = false;
    Parse(text);
    Changed();
}

void TCustomIniFile::GetStrings(TStrings &strings) const
{
    strings.SetText(Text());
}

void TCustomIniFile::SetStrings(const TStrings &strings)
{
    QString text;
    for (int i = 0; i < strings.Count(); ++i)
        text += strings[i] + m_lineBreak;
    SetText(text);
}

void TCustomIniFile::Changed() {}

void TIniFile::Changed() { UpdateFile(); }
