#pragma once

#include "framework/ui/FormCL.h"

#include "platform/core/Color.h"
#include "platform/ui/Form.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

// The suite's base form. It colours itself and its plain controls in the fixed colour pair
// of the running program part (TSystemCL::GetFixedColors of TCurrentModuleCL::ProgramPart),
// keeps a caption colour that it paints on its caption band (platform/ui/CaptionBand.h),
// lighter while the application is not in front, and offers hooks for descendant forms.
//
// Make forms with Create: the constructor runs under the form's construction mark, and
// ApplyModuleColors runs once the whole form (a descendant's controls too) stands.
class TFormOrvanta : public TForm
{
    ORVANTA_CLASS(TFormOrvanta)
public:
    explicit TFormOrvanta(QWidget *AParent = nullptr);
    ~TFormOrvanta() override;

    // A form of class T made with AArgs, then ApplyModuleColors.
    template<class T, class... TArgs>
    static T *Create(TArgs &&...AArgs)
    {
        auto form = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
        form->ApplyModuleColors();
        return form.release();
    }

    // Caption colouring on: the hotel setting hsEnableHotelColor, read by ApplyModuleColors.
    bool CaptionColorActive() const { return m_captionColorActive; }
    void SetCaptionColorActive(bool AValue) { m_captionColorActive = AValue; }
    TColor CaptionColor() const { return m_captionColor; }
    // The program part's background colour and its text colour (white).
    TColor BackgroundColor() const { return m_backgroundColor; }
    TColor TextColor() const { return m_textColor; }

    // Stores the caption colour and calls UpdateCaptionColor.
    virtual void SetCaptionColor(TColor Value);
    // Reads the program part's colour pair and CaptionColorActive, sets the caption colour
    // to clActiveCaption, and gives every widget of the form that has no colour of its own
    // (its palette was never set; for a shape a brush colour of clDefault; for a slide toggle
    // a checked colour of clDefault or the one it had at creation) the pair: a panel (a
    // widget of class QFrame exactly) or a label the background and text colour, a check
    // box the background colour, a shape its brush colour, a slide toggle its checked colour
    // (background) and button colour (text).
    virtual void ApplyModuleColors();
    // Sizes CForm to the area of PForm (TTForm::Maximize); ARefresh is not used.
    virtual void Maximize(QWidget *PForm, QWidget *CForm, bool ARefresh);
    // Nothing here; a form that merges selected items overrides it.
    virtual void MergeSelected() {}
    // Shows the caption colour on the caption band, or takes it away: nothing is painted
    // while the form is being destroyed, without CaptionColorActive, for a caption colour of
    // -1, 0 or clActiveCaption, or on a form without a title bar. The colour painted is the
    // caption colour while the application is active (QGuiApplication::applicationState())
    // or the form is the active window, else TColorCL::Lighter(CaptionColor, 35).
    virtual void UpdateCaptionColor();
    // The colour the caption band shows; none when nothing is painted.
    std::optional<TColor> PaintedCaptionColor() const { return m_paintedColor; }

    // Whether the foreground window belongs to this application: QGuiApplication's state is
    // active. One function, which a test may replace (null restores it).
    static bool ApplicationIsActive();
    static void SetApplicationIsActiveReader(std::function<bool()> AReader);

    TFormStyle FormStyle() const { return m_formStyle; }
    // Sets the form style (TTForm::ChangeFormStyle), keeping the width and height.
    void ChangeFormStyle(TFormStyle AFormStyle);

    // The first of the main form's MDI child forms, in creation order, that is a T (or a
    // descendant) and matches: a form matches only when ACriteria is null. A minimised match
    // is restored; with ABringToFront a match that can take the focus becomes the active
    // child. Null when none matches.
    template<class T>
    static T *LocateMdiInstance(const TObject *ACriteria, bool ABringToFront)
    {
        for (QMdiSubWindow *window : MdiChildWindows()) {
            T *form = dynamic_cast<T *>(window->widget());
            if (!form || ACriteria)
                continue;
            RestoreMdiChild(window, ABringToFront);
            return form;
        }
        return nullptr;
    }

protected:
    bool event(QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    // The sub-windows of the main form's MDI area, in creation order.
    static QList<QMdiSubWindow *> MdiChildWindows();
    static void RestoreMdiChild(QMdiSubWindow *AWindow, bool ABringToFront);

    bool m_captionColorActive = false;
    TColor m_captionColor = clActiveCaption;
    TColor m_backgroundColor = clBtnFace;
    TColor m_textColor = clWhite;
    TFormStyle m_formStyle = TFormStyle::fsNormal;
    std::optional<TColor> m_paintedColor;
    bool m_destroying = false;
    QMetaObject::Connection m_stateConnection;
};
