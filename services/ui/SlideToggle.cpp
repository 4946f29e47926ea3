/*
 * Runs a painted switch whose state lies in two flags, m_checked and m_grayed; when the state is
 * read, m_grayed wins. Mouse, space bar and the stored state lead to SetChecked and SetGrayed,
 * which apply the group rule, raise the events and ask for a repaint. Toggles of a group find one
 * another through their parent's children, so there is no separate group object to keep in step.
 * paintEvent draws the image Render builds, and Render takes its text lines from CaptionLayout,
 * which wraps, shortens and places them.
 */
#include "services/ui/SlideToggle.h"

#include "services/ColorCL.h"

#include "platform/core/IniFile.h"
#include "platform/ui/FormCreation.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString Ellipsis = QStringLiteral("... ");
const QString StateKey = QStringLiteral("State");
const QString CheckedKey = QStringLiteral("Checked");

// The nearest integer, halves to the even one, as the original's Round.
int Round(double AValue)
{
    // nearbyint follows the current floating-point rounding mode, by default to nearest with
    // halves to even: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(AValue));
}

bool IsBreakChar(QChar AChar)
{
    return AChar == u' ' || AChar == u'-' || AChar == u'\t';
}

bool IsBlank(QChar AChar)
{
    return AChar == u' ' || AChar == u'\t';
}

QString TrimmedRight(QString AText)
{
    while (!AText.isEmpty() && IsBlank(AText.back()))
        AText.chop(1);
    return AText;
}

// Wraps AText at blanks, hyphens and tabs into lines of at most AMaxChars characters (a
// word longer than that keeps a line of its own); a line break of the text ends a line.
// The blanks at a break are dropped, a hyphen stays at the end of its line.
QStringList WrapText(const QString &AText, int AMaxChars)
{
    // With AMaxChars 8, "Show all-day items" splits into the words "Show ", "all-", "day " and
    // "items". "Show all-" has 9 characters, so "Show" ends its line; "all-day" fits with 7;
    // "items" starts a third line.
    QStringList lines;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &paragraph : AText.split(lineBreak))
    {
        QString line;
        QString word;
        // Moves the finished word, which still carries its break character, to the current line,
        // or ends that line first when the word does not fit.
        const auto addWord = [&] {
            // Blanks at the start of a line are dropped, so a line begins with text.
            if (line.isEmpty() && TrimmedRight(word).isEmpty())
            {
                word.clear();
                return;
            }
            // The length is taken without trailing blanks, so a word that exactly fills the line
            // is not pushed down by the blank after it. An empty line takes the word whatever its
            // length, which is how an overlong word gets its own line.
            if (!line.isEmpty() && TrimmedRight(line + word).size() > AMaxChars)
            {
                lines << TrimmedRight(line);
                line.clear();
                // The word was only the blank at the break; it must not open the next line.
                if (TrimmedRight(word).isEmpty())
                {
                    word.clear();
                    return;
                }
            }
            line += word;
            word.clear();
        };
        for (const QChar ch : paragraph)
        {
            word += ch;
            if (IsBreakChar(ch))
                addWord();
        }
        // The last word has no break character behind it, so the loop has not added it yet.
        addWord();
        // Runs for an empty paragraph too, so a blank line in the text yields an empty entry.
        lines << TrimmedRight(line);
    }
    return lines;
}

// Joins neighbouring lines with one blank while the joined line is shorter than AMaxChars.
QStringList JoinLines(QStringList ALines, int AMaxChars)
{
    // i stays where it is after a join, so the longer line is tried against the next one. With
    // AMaxChars 10, "a", "bc" and "def" become "a bc" and then "a bc def" with 8 characters. Lines
    // that a line break of the text had separated are joined in the same way.
    for (qsizetype i = 0; i + 1 < ALines.size();)
    {
        const QString joined = ALines[i] + u' ' + ALines[i + 1];
        if (joined.size() < AMaxChars)
        {
            ALines[i] = joined;
            ALines.removeAt(i + 1);
        }
        else
            ++i;
    }
    return ALines;
}

} // namespace

TSlideToggle::TSlideToggle(QWidget *AParent)
    : QWidget(AParent)
{
    m_captionFont.Name = QStringLiteral("Segoe UI");
    m_captionFont.SetSize(8);
    m_captionFont.Color = clBlack;
    m_toggleTextFont.Name = QStringLiteral("Segoe UI");
    m_toggleTextFont.SetSize(12);
    m_toggleTextFont.Color = clWhite;

    QWidget *form = TFormCreationMark::OwningForm(this);
    // Counts the toggles already on the form for the default caption. With two there, a third
    // placed directly on the form gets the number 4, while one inside a panel gets 3.
    int toggles = 0;
    if (form)
    {
        for (QWidget *widget : form->findChildren<QWidget *>())
            if (widget != this && dynamic_cast<TSlideToggle *>(widget))
                ++toggles;
        if (parentWidget() == form)
            ++toggles;
    }
    m_caption = QStringLiteral("SlideToggle") + QString::number(toggles + 1);

    // Qt then does not clear the background before painting. This holds because Render fills an
    // image of the widget's full size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(200, 22);
    // The end of the form's creation repaints the toggle with its loaded state.
    if (TFormCreationMark::IsCreating(form))
        TFormCreationMark::AtEnd(form, this, [this] { update(); });
}

TSlideToggle::~TSlideToggle()
{
    // The callback handed to AtEnd captures this and must not run once the toggle is gone.
    TFormCreationMark::Forget(this);
}

bool TSlideToggle::HiddenByCode() const
{
    // isHidden alone is also true for a widget that has not been shown yet; the explicit flag
    // tells the two apart.
    return isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void TSlideToggle::Changed()
{
    // Only the events are held back here; the caller has already changed the state.
    if (TFormCreationMark::IsOwningFormCreating(this))
        return;
    if (OnChange)
        OnChange(this);
    if (OnClick)
        OnClick(this);
}

std::vector<TSlideToggle *> TSlideToggle::SameGroupIndex() const
{
    // Without a parent there are no siblings to search, so the toggle is its own group. The cast
    // is needed because the list holds non-const pointers, through which SetChecked clears the
    // others.
    QWidget *parent = parentWidget();
    if (!parent)
        return {const_cast<TSlideToggle *>(this)};
    std::vector<TSlideToggle *> members;
    // Looks at direct children only, so equal indexes in two panels are two separate groups. Index
    // 0 matches other zeros as well; SetChecked and Clear therefore test for 0 themselves.
    for (QObject *child : parent->children())
        if (auto *toggle = dynamic_cast<TSlideToggle *>(child); toggle && toggle->m_groupIndex == m_groupIndex)
            members.push_back(toggle);
    return members;
}

int TSlideToggle::CheckedInGroup() const
{
    const auto members = SameGroupIndex();
    return static_cast<int>(std::count_if(members.begin(), members.end(), [](const TSlideToggle *toggle) {
        return toggle->m_checked;
    }));
}

void TSlideToggle::SetChecked(bool AValue)
{
    // Writing the present value raises no events.
    if (AValue == m_checked)
        return;
    // The count still includes this toggle, so a result below 2 means that it is the last one on.
    if (!AValue && !m_allowAllFalse && m_groupIndex != 0 && CheckedInGroup() < 2)
        return;
    // Must be set before the others are cleared, because Clear acts in a group only while more
    // than one toggle is on. With A on and B being switched on, the count is 2, so A goes off;
    // with B's flag still unset it would be 1 and A would stay on.
    m_checked = AValue;
    if (AValue && m_groupIndex != 0)
        for (TSlideToggle *other : SameGroupIndex())
            if (other != this)
                other->Clear();
    // The cleared toggles have raised their events by now, so their handlers run before this
    // toggle's own.
    Changed();
    update();
}

void TSlideToggle::SetGrayed(bool AValue)
{
    if (!m_allowGrayed || AValue == m_grayed)
        return;
    // Set before SetChecked, so that handlers called from there already read cbGrayed from State.
    m_grayed = AValue;
    QString source;
    if (AValue)
    {
        // Raises its own pair of events if the toggle was on; the call of Changed below adds the
        // pair for graying.
        SetChecked(false);
        source = m_captionGrayed;
    }
    else
        source = m_checked ? m_captionChecked : m_captionUnChecked;
    // An empty state text leaves the present caption alone.
    if (!source.isEmpty())
        m_caption = source;
    Changed();
    update();
}

void TSlideToggle::SetAllowGrayed(bool AValue)
{
    // The flag is cleared directly because SetGrayed refuses any write once m_allowGrayed is
    // false.
    m_allowGrayed = AValue;
    if (!AValue)
        m_grayed = false;
    update();
}

TCheckBoxState TSlideToggle::State() const
{
    if (m_grayed)
        return TCheckBoxState::cbGrayed;
    return m_checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
}

void TSlideToggle::SetState(TCheckBoxState AValue)
{
    switch (AValue)
    {
    case TCheckBoxState::cbUnchecked:
    case TCheckBoxState::cbChecked:
        // Checked comes first because SetGrayed(false) picks the new caption by m_checked. Going
        // from grayed to cbChecked raises two pairs of events, and during the first State still
        // returns cbGrayed.
        SetChecked(AValue == TCheckBoxState::cbChecked);
        SetGrayed(false);
        break;
    case TCheckBoxState::cbGrayed:
        // Without AllowGrayed the SetGrayed call below does nothing, so Checked has to stay as it
        // is too; otherwise a refused state would still switch the toggle off.
        if (m_allowGrayed)
            SetChecked(false);
        SetGrayed(true);
        break;
    }
    update();
}

void TSlideToggle::SetOwnerState(TReportOwnerReservation AValue)
{
    // m_ownerState starts as rorExcluded and does not follow clicks, so a first write of
    // rorExcluded returns here.
    if (AValue == m_ownerState)
        return;
    m_ownerState = AValue;
    switch (AValue)
    {
    case TReportOwnerReservation::rorExcluded:
        SetGrayed(false);
        SetChecked(false);
        break;
    case TReportOwnerReservation::rorOnly:
        SetGrayed(true);
        // Matters when AllowGrayed is off: SetGrayed was refused then, and the toggle is switched
        // off instead.
        SetChecked(false);
        break;
    case TReportOwnerReservation::rorIncluded:
        SetGrayed(false);
        SetChecked(true);
        break;
    }
}

void TSlideToggle::SetBlobPicture(const QPixmap &AValue)
{
    m_blobPicture = AValue;
    update();
}

void TSlideToggle::SetTabStop(bool AValue)
{
    m_tabStop = AValue;
    setFocusPolicy(AValue ? Qt::StrongFocus : Qt::ClickFocus);
}

void TSlideToggle::Assign(const TSlideToggle &ASource)
{
    SetCaptionClickable(ASource.m_captionClickable);
    // Leaves 52 pixels right of the caption at the source's width: a source 200 wide gives a
    // caption space of 148.
    SetCaptionXSpace(ASource.width() - 52);
    SetCheckedColor(ASource.m_checkedColor);
    SetButtonSize(ASource.m_buttonSize);
    SetRoundCornerSize(ASource.m_roundCornerSize);
    SetCaptionFont(ASource.m_captionFont);
    SetToggleTextFont(ASource.m_toggleTextFont);
    SetBorderWidth(ASource.m_borderWidth);
    SetGroupIndex(ASource.m_groupIndex);
    // OwnerState reads from State, so the source's current state is written here and not the value
    // last written to it.
    SetOwnerState(ASource.OwnerState());
    SetState(ASource.State());
    SetButtonAirGab(ASource.m_buttonAirGab);
    SetThreeDotDebugTest(ASource.m_threeDotDebugTest);
    SetGrayed(ASource.m_grayed);
    SetAllowGrayed(ASource.m_allowGrayed);
    SetTabStop(ASource.m_tabStop);
    if (ASource.parentWidget() != parentWidget())
    {
        // A new parent hides a widget; the toggle stays as visible as it was.
        const bool hidden = HiddenByCode();
        setParent(ASource.parentWidget());
        if (!hidden)
            show();
    }
    resize(ASource.size());
}

void TSlideToggle::Clear()
{
    // A group keeps its last toggle on here even with AllowAllFalse; SetChecked(false) is the way
    // to empty such a group.
    if (m_checked && (m_groupIndex == 0 || CheckedInGroup() > 1))
        SetChecked(false);
}

void TSlideToggle::SetDefault()
{
    SetState(TCheckBoxState::cbGrayed);
    // Unlike SetGrayed, this writes the caption even when CaptionGrayed is empty.
    SetCaption(m_captionGrayed);
}

void TSlideToggle::SaveState(TMemIniFile &AIniFile, const QString &ASection) const
{
    AIniFile.WriteInteger(ASection, StateKey, static_cast<int>(State()));
}

void TSlideToggle::ReadState(const TMemIniFile &AIniFile, const QString &ASection)
{
    // -1 marks a missing key. Like any number outside 0 to 2, it leads to the Checked key, and
    // from there to the present value of m_checked.
    const int state = AIniFile.ValueExists(ASection, StateKey) ? AIniFile.ReadInteger(ASection, StateKey, -1) : -1;
    if (state >= 0 && state <= 2)
        SetState(static_cast<TCheckBoxState>(state));
    else
        SetState(AIniFile.ReadBool(ASection, CheckedKey, m_checked) ? TCheckBoxState::cbChecked
                                                                   : TCheckBoxState::cbUnchecked);
}

void TSlideToggle::DeleteState(TMemIniFile &AIniFile, const QString &ASection) const
{
    AIniFile.DeleteKey(ASection, StateKey);
}

QString TSlideToggle::StateCaption() const
{
    // Grayed is tested first, in the same order of precedence as State.
    const QString &own = m_grayed ? m_captionGrayed : m_checked ? m_captionChecked : m_captionUnChecked;
    return own.isEmpty() ? m_caption : own;
}

std::vector<TSlideToggle::TCaptionLine> TSlideToggle::CaptionLayout() const
{
    const QFontMetrics metrics(m_captionFont.ToQFont());
    // The pixels a line may take; wrapping and shortening both measure against it.
    const int room = m_captionXSpace - 2 * m_indentLevel;
    const int pictureWidth = m_blobPicture.isNull() ? 0 : m_blobPicture.width();
    const QString indent(2 * std::max(0, m_indentLevel), u' ');
    const int leftX = pictureWidth + 2 * m_indentLevel + 2;
    const auto shortened = [&](QString line) {
        if (metrics.horizontalAdvance(line) > room)
        {
            while (!line.isEmpty() && metrics.horizontalAdvance(line + Ellipsis) > room)
                line.chop(1);
            line += Ellipsis;
        }
        return line;
    };

    const QString caption = StateCaption();
    std::vector<TCaptionLine> layout;
    if (m_wordWrap)
    {
        // Estimates the characters per line with a run of "X". If an X is 6 pixels wide and the
        // room 100, the run stops at 16, since 96 + 8 is no longer below 100, and maxChars becomes
        // 15. In a very narrow room the run stays at one X, and the lower limit of 1 applies.
        QString run = QStringLiteral("X");
        while (metrics.horizontalAdvance(run) + 8 < room)
            run += u'X';
        const int maxChars = std::max(1, static_cast<int>(run.size()) - 1);
        const QStringList lines = JoinLines(WrapText(caption, maxChars), maxChars);
        // Wrapped lines share one x taken from the run's width, not from their own, so right and
        // centre alignment move the block as a whole.
        const int runWidth = metrics.horizontalAdvance(run);
        int x = leftX;
        if (m_alignment == TAlignment::taRightJustify)
            x = m_captionXSpace + pictureWidth - runWidth - 2;
        else if (m_alignment == TAlignment::taCenter)
            x = m_captionXSpace / 2 - runWidth / 2;
        // Centres the block vertically. Two lines of 13 pixels in a height of 22 start at -2, so a
        // block taller than the toggle is cut at top and bottom alike.
        int y = Round(height() / 2.0 - lines.size() * metrics.height() / 2.0);
        for (const QString &line : lines)
        {
            // The indent is added after wrapping and is not part of maxChars, so an indented line
            // may still be shortened here.
            layout.push_back({shortened(indent + line), QPoint(x, y)});
            y += metrics.height();
        }
    }
    else
    {
        const QString text = shortened(indent + caption);
        // A single line is aligned by its own measured width, after any shortening.
        const int width = metrics.horizontalAdvance(text);
        int x = leftX;
        if (m_alignment == TAlignment::taRightJustify)
            x = m_captionXSpace + pictureWidth - width - 2;
        else if (m_alignment == TAlignment::taCenter)
            x = Round(m_captionXSpace / 2.0 - width / 2.0);
        layout.push_back({text, QPoint(x, Round(height() / 2.0 - metrics.height() / 2.0))});
    }
    return layout;
}

QImage TSlideToggle::Render() const
{
    // An image without width or height is null and cannot be painted on, hence at least one pixel.
    const int w = std::max(1, width());
    const int h = std::max(1, height());

    // The slide and the knob at twice the size, without outline.
    QImage slide(2 * w, 2 * h, QImage::Format_RGB32);
    slide.fill(Qt::white);
    {
        QPainter painter(&slide);
        painter.setPen(Qt::NoPen);
        // Coordinates in this block are in the doubled image. At the default sizes the slide runs
        // from 202 to 398 in a height of 44.
        const int left = 2 * m_captionXSpace + 2 * m_focusRectWidth;
        const int right = slide.width() - 2 * m_focusRectWidth;
        const int bottom = slide.height();
        const bool enabled = isEnabled();
        TColor slideColor = m_slideDisabledColor;
        if (enabled)
            slideColor = m_grayed ? m_grayedColor : m_checked ? m_checkedColor : m_unCheckedColor;
        // Both corners of a QRect built from points belong to it, hence the - 1 on the right and
        // bottom.
        QRect rect(QPoint(left, m_borderWidth), QPoint(right - 1, bottom - m_borderWidth - 1));
        painter.setBrush(TColorCL::ToQColor(slideColor));
        painter.drawRoundedRect(rect, m_roundCornerSize, m_roundCornerSize);
        // The smaller rectangle on top leaves a rim of the slide colour, m_disabledFramePenWidth
        // wide in the doubled image.
        if (!enabled)
        {
            const int inset = m_disabledFramePenWidth;
            painter.setBrush(TColorCL::ToQColor(m_disabledColor));
            painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), m_roundCornerSize, m_roundCornerSize);
        }

        // The knob's centre moves between these ends. With the defaults they are 202 + 30 - 10 =
        // 222 and 398 - 30 + 10 = 378, and grayed lies between at 300. With a radius of 15 the
        // knob stays 5 from either end; a larger m_buttonAirGab brings it closer to the ends.
        const double trackStart = left + m_buttonSize - m_buttonAirGab;
        const double trackEnd = right - m_buttonSize + m_buttonAirGab;
        const double position = m_grayed ? 0.5 : m_checked ? 1.0 : 0.0;
        const double centreX = trackStart + position * (trackEnd - trackStart);
        const double centreY = bottom / 2;
        const double radius = m_buttonSize / 2.0;
        painter.setBrush(TColorCL::ToQColor(enabled && !m_grayed ? m_buttonColor : m_disabledButtonColor));
        painter.drawEllipse(QRect(QPoint(Round(centreX - radius), Round(centreY - radius)),
                                  QPoint(Round(centreX + radius) - 1, Round(centreY + radius) - 1)));
    }

    // Halving smooths the curves.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, slide.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    if (m_blobPicture.width() > 0)
        painter.drawPixmap(0, Round((h - m_blobPicture.height()) / 2.0), m_blobPicture);

    const QFont font = m_captionFont.ToQFont();
    painter.setFont(font);
    painter.setPen(TColorCL::ToQColor(m_captionFont.Color));
    // CaptionLayout gives the top of a line, while drawText expects the baseline.
    const int ascent = QFontMetrics(font).ascent();
    for (const TCaptionLine &line : CaptionLayout())
        painter.drawText(line.Position + QPoint(0, ascent), line.Text);

    if (hasFocus())
    {
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawPolyline(QPolygon({QPoint(0, 0), QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1)}));
    }
    return image;
}

void TSlideToggle::paintEvent(QPaintEvent *)
{
    // The displayed text becomes the caption, so it stays in use when a later state has no text of
    // its own.
    m_caption = StateCaption();
    QPainter(this).drawImage(0, 0, Render());
}

void TSlideToggle::mousePressEvent(QMouseEvent *AEvent)
{
    if (!isEnabled() || HiddenByCode())
        return;
    // With AllowGrayed a click cycles through off, grayed and on, and its position does not
    // matter.
    if (m_allowGrayed)
    {
        switch (State())
        {
        case TCheckBoxState::cbUnchecked:
            SetState(TCheckBoxState::cbGrayed);
            break;
        case TCheckBoxState::cbGrayed:
            SetState(TCheckBoxState::cbChecked);
            break;
        case TCheckBoxState::cbChecked:
            SetState(TCheckBoxState::cbUnchecked);
            break;
        }
    }
    else if (m_captionClickable || AEvent->position().x() >= m_captionXSpace)
        SetChecked(!m_checked);
    setFocus(Qt::MouseFocusReason);
    update();
}

void TSlideToggle::keyPressEvent(QKeyEvent *AEvent)
{
    // The base class ignores the event, so keys other than space go on to the parent widget; space
    // is accepted below.
    QWidget::keyPressEvent(AEvent);
    if (!isEnabled() || HiddenByCode() || AEvent->key() != Qt::Key_Space)
        return;
    AEvent->accept();
    // Space is already accepted here, so it does not reach the parent even when the toggle stays
    // on.
    if (m_checked && !m_allowAllFalse && CheckedInGroup() < 2)
        return;
    switch (State())
    {
    case TCheckBoxState::cbUnchecked:
        SetState(m_allowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
        break;
    case TCheckBoxState::cbChecked:
        SetState(TCheckBoxState::cbUnchecked);
        break;
    case TCheckBoxState::cbGrayed:
        SetState(TCheckBoxState::cbChecked);
        break;
    }
    Changed();
}

void TSlideToggle::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    // Render draws the focus line by hasFocus, so a change of focus needs a repaint.
    update();
}

void TSlideToggle::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}
