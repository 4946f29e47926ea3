#pragma once

#include "framework/ReportTL.h"

#include "platform/core/Color.h"
#include "platform/ui/ControlTypes.h"
#include "platform/ui/Font.h"
#include "platform/ui/StoredState.h"

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QImage;

// An owner-drawn on/off switch: a rounded slide with a round knob, left when off, right when
// on, in the middle when grayed, and a caption left of the slide. Groups: the toggles of one
// parent widget with the same non-zero GroupIndex, of which at most one is on (and, without
// AllowAllFalse, at least one stays on). Mouse press and space bar switch it; a disabled
// toggle ignores them, but writes from code (Checked, State, OwnerState, Clear, the stored
// state) take effect on it.
//
// Every change of Checked or Grayed raises OnChange, then OnClick, except while the form
// that owns the toggle (its top-level widget) carries its construction mark
// (platform/ui/FormCreation.h). A toggle in no form raises them always.
//
// Enabled, Visible, Width and Height are the widget's own (setEnabled, setVisible, resize).
// A new toggle is 200 x 22 and captioned "SlideToggle" followed by the number of toggles of
// its form, itself counted when the form is its direct parent, plus one; in no form it is
// "SlideToggle1".
class TSlideToggle : public QWidget, public IStoredState
{
public:
    using TToggleEvent = std::function<void(TSlideToggle *Sender)>;

    explicit TSlideToggle(QWidget *AParent = nullptr);
    ~TSlideToggle() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &AValue) { Store(m_caption, AValue); }
    // When not empty, replace Caption in the matching state (when painted, and when Grayed
    // changes).
    QString CaptionChecked() const { return m_captionChecked; }
    void SetCaptionChecked(const QString &AValue) { Store(m_captionChecked, AValue); }
    QString CaptionUnChecked() const { return m_captionUnChecked; }
    void SetCaptionUnChecked(const QString &AValue) { Store(m_captionUnChecked, AValue); }
    QString CaptionGrayed() const { return m_captionGrayed; }
    void SetCaptionGrayed(const QString &AValue) { Store(m_captionGrayed, AValue); }
    // A click left of CaptionXSpace toggles too (true).
    bool CaptionClickable() const { return m_captionClickable; }
    void SetCaptionClickable(bool AValue) { Store(m_captionClickable, AValue); }
    // The width reserved for the caption; the slide begins right of it (100).
    int CaptionXSpace() const { return m_captionXSpace; }
    void SetCaptionXSpace(int AValue) { Store(m_captionXSpace, AValue); }
    // "Segoe UI", size 8, black.
    const TFont &CaptionFont() const { return m_captionFont; }
    void SetCaptionFont(const TFont &AValue) { Store(m_captionFont, AValue); }
    // Kept, not drawn.
    QString ToggleCheckedText() const { return m_toggleCheckedText; }
    void SetToggleCheckedText(const QString &AValue) { Store(m_toggleCheckedText, AValue); }
    QString ToggleUnCheckedText() const { return m_toggleUnCheckedText; }
    void SetToggleUnCheckedText(const QString &AValue) { Store(m_toggleUnCheckedText, AValue); }
    // "Segoe UI", size 12, white; kept, not drawn.
    const TFont &ToggleTextFont() const { return m_toggleTextFont; }
    void SetToggleTextFont(const TFont &AValue) { Store(m_toggleTextFont, AValue); }

    // On. Switching on unchecks the other toggles of the group (their Clear); switching off is
    // refused for the last toggle on of a group without AllowAllFalse.
    bool Checked() const { return m_checked; }
    void SetChecked(bool AValue);
    bool Down() const { return Checked(); }
    void SetDown(bool AValue) { SetChecked(AValue); }
    // The third state; refused without AllowGrayed. Graying switches Checked off; the caption
    // becomes CaptionGrayed, or CaptionChecked or CaptionUnChecked by Checked when ungrayed,
    // where that text is not empty.
    bool Grayed() const { return m_grayed; }
    void SetGrayed(bool AValue);
    // Switching it off while grayed clears Grayed without events.
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool AValue);
    // cbGrayed when grayed, else cbChecked or cbUnchecked by Checked. Writing cbUnchecked or
    // cbChecked sets Checked, then Grayed := false; cbGrayed sets Checked := false (only with
    // AllowGrayed), then Grayed := true.
    TCheckBoxState State() const;
    void SetState(TCheckBoxState AValue);
    // Reads as the ordinal of State. Writing acts only when the value differs from the one
    // last written (not from State): rorExcluded ungrays and unchecks, rorOnly grays and
    // unchecks, rorIncluded ungrays and checks.
    TReportOwnerReservation OwnerState() const { return static_cast<TReportOwnerReservation>(State()); }
    void SetOwnerState(TReportOwnerReservation AValue);
    // 0: in no group.
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int AValue) { Store(m_groupIndex, AValue); }
    // A group may have no toggle on (true).
    bool AllowAllFalse() const { return m_allowAllFalse; }
    void SetAllowAllFalse(bool AValue) { Store(m_allowAllFalse, AValue); }
    bool AllowAllUp() const { return AllowAllFalse(); }
    void SetAllowAllUp(bool AValue) { SetAllowAllFalse(AValue); }

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment AValue) { Store(m_alignment, AValue); }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool AValue) { Store(m_wordWrap, AValue); }
    // Two blanks before each caption line per level, and 2 pixels per level less room.
    int IndentLevel() const { return m_indentLevel; }
    void SetIndentLevel(int AValue) { Store(m_indentLevel, AValue); }

    TColor CheckedColor() const { return m_checkedColor; }
    void SetCheckedColor(TColor AValue) { Store(m_checkedColor, AValue); }
    TColor UnCheckedColor() const { return m_unCheckedColor; }
    void SetUnCheckedColor(TColor AValue) { Store(m_unCheckedColor, AValue); }
    TColor GrayedColor() const { return m_grayedColor; }
    void SetGrayedColor(TColor AValue) { Store(m_grayedColor, AValue); }
    TColor SlideDisabledColor() const { return m_slideDisabledColor; }
    void SetSlideDisabledColor(TColor AValue) { Store(m_slideDisabledColor, AValue); }
    TColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(TColor AValue) { Store(m_disabledColor, AValue); }
    TColor ButtonColor() const { return m_buttonColor; }
    void SetButtonColor(TColor AValue) { Store(m_buttonColor, AValue); }
    TColor DisabledButtonColor() const { return m_disabledButtonColor; }
    void SetDisabledButtonColor(TColor AValue) { Store(m_disabledButtonColor, AValue); }
    // The form designer's fill of an invisible toggle; no effect at run time.
    TColor BackGroundColor() const { return m_backGroundColor; }
    void SetBackGroundColor(TColor AValue) { Store(m_backGroundColor, AValue); }

    // Sizes in the drawing of twice the toggle's size.
    int ButtonSize() const { return m_buttonSize; }
    void SetButtonSize(int AValue) { Store(m_buttonSize, AValue); }
    int ButtonAirGab() const { return m_buttonAirGab; }
    void SetButtonAirGab(int AValue) { Store(m_buttonAirGab, AValue); }
    int RoundCornerSize() const { return m_roundCornerSize; }
    void SetRoundCornerSize(int AValue) { Store(m_roundCornerSize, AValue); }
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int AValue) { Store(m_borderWidth, AValue); }
    int DisabledFramePenWidth() const { return m_disabledFramePenWidth; }
    void SetDisabledFramePenWidth(int AValue) { Store(m_disabledFramePenWidth, AValue); }
    int FocusRectWidth() const { return m_focusRectWidth; }
    void SetFocusRectWidth(int AValue) { Store(m_focusRectWidth, AValue); }

    // Drawn at the left edge, centred vertically.
    const QPixmap &BlobPicture() const { return m_blobPicture; }
    void SetBlobPicture(const QPixmap &AValue);
    // The form designer's geometry check; no effect at run time.
    bool ThreeDotDebugTest() const { return m_threeDotDebugTest; }
    void SetThreeDotDebugTest(bool AValue) { Store(m_threeDotDebugTest, AValue); }
    // Kept.
    bool DoubleSpaceBefore() const { return m_doubleSpaceBefore; }
    void SetDoubleSpaceBefore(bool AValue) { Store(m_doubleSpaceBefore, AValue); }
    // Strong focus when set, else click focus (a press takes the focus either way).
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool AValue);

    TToggleEvent OnChange;
    TToggleEvent OnClick;

    // From another toggle, in this order: CaptionClickable; CaptionXSpace := the source's
    // width - 52; CheckedColor, ButtonSize, RoundCornerSize; both fonts; BorderWidth,
    // GroupIndex, OwnerState, State, ButtonAirGab, ThreeDotDebugTest, Grayed, AllowGrayed,
    // TabStop; parent, width and height.
    void Assign(const TSlideToggle &ASource);
    // Switches off when on and either in no group or not the only toggle of its group on.
    void Clear();
    // State := cbGrayed, Caption := CaptionGrayed.
    void SetDefault();

    // The stored state: "State" as the ordinal of State. Reading takes "State" when it holds
    // 0, 1 or 2, else the Boolean "Checked" (default: Checked) as cbChecked or cbUnchecked.
    void SaveState(TMemIniFile &AIniFile, const QString &ASection) const override;
    void ReadState(const TMemIniFile &AIniFile, const QString &ASection) override;
    void DeleteState(TMemIniFile &AIniFile, const QString &ASection) const override;

    // One line of the caption as painted: its text and the top-left corner of its cell.
    struct TCaptionLine
    {
        QString Text;
        QPoint Position;
    };
    // The caption's lines for the current state, size and settings. The room is
    // CaptionXSpace - 2 x IndentLevel. With WordWrap the caption is wrapped at blanks,
    // hyphens and tabs into lines of at most N characters (N + 1 "X" plus 8 pixels reach the
    // room; at least one character), neighbouring lines joined again with one blank while
    // shorter than N. A line wider than the room loses characters from its end until it plus
    // "... " fits, then gets "... " (just "... " when nothing of it is left).
    std::vector<TCaptionLine> CaptionLayout() const;
    // The toggle as painted: slide and knob on an image of twice the size, scaled down
    // smoothly into a white image of the toggle's size, the picture, the caption and, with the
    // focus, the grey focus line along the top, right and bottom edges.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    template <class T>
    void Store(T &AField, const T &AValue)
    {
        AField = AValue;
        update();
    }
    // Visible false: hidden by setVisible(false) or hide() (a toggle not shown yet is not).
    bool HiddenByCode() const;
    // OnChange, then OnClick, unless the owning form is being created.
    void Changed();
    // The toggles of this parent with this group index (this one included).
    std::vector<TSlideToggle *> SameGroupIndex() const;
    int CheckedInGroup() const;
    // The caption for the current state: the state's own caption when not empty.
    QString StateCaption() const;

    QString m_caption;
    QString m_captionChecked;
    QString m_captionUnChecked;
    QString m_captionGrayed;
    bool m_captionClickable = true;
    int m_captionXSpace = 100;
    TFont m_captionFont;
    QString m_toggleCheckedText;
    QString m_toggleUnCheckedText;
    TFont m_toggleTextFont;
    bool m_checked = false;
    bool m_grayed = false;
    bool m_allowGrayed = false;
    TReportOwnerReservation m_ownerState = TReportOwnerReservation::rorExcluded;
    int m_groupIndex = 0;
    bool m_allowAllFalse = true;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_wordWrap = true;
    int m_indentLevel = 0;
    TColor m_checkedColor = 5157970;
    TColor m_unCheckedColor = 11184810;
    TColor m_grayedColor = 12632256;
    TColor m_slideDisabledColor = 14540253;
    TColor m_disabledColor = clWhite;
    TColor m_buttonColor = clWhite;
    TColor m_disabledButtonColor = 14540253;
    TColor m_backGroundColor = clWhite;
    int m_buttonSize = 30;
    int m_buttonAirGab = 10;
    int m_roundCornerSize = 19;
    int m_borderWidth = 0;
    int m_disabledFramePenWidth = 3;
    int m_focusRectWidth = 1;
    QPixmap m_blobPicture;
    bool m_threeDotDebugTest = false;
    bool m_doubleSpaceBefore = false;
    bool m_tabStop = true;
};
