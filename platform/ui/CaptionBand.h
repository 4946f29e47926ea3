#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class TCaptionBand;

// A party that takes part in the events of a form's caption band (the caption buttons).
// Each event of the band (mouse, paint, activation, title change, context menu) goes through
// the band's hooks: PreProcess from the last added to the first, then the band's own handling
// unless a hook set AHandled, then PostProcess from the first added to the last. A hook
// that is destroyed must leave the band (RemoveHook); one removed during an event is skipped
// for the rest of it.
class ICaptionBandHook
{
public:
    virtual ~ICaptionBandHook() = default;
    virtual void BandPreProcess(TCaptionBand &ABand, QEvent *AEvent, bool &AHandled) = 0;
    virtual void BandPostProcess(TCaptionBand &ABand, QEvent *AEvent) = 0;
    // The form's native window was created anew: a new window id, or new window flags
    // (which Qt sets by putting the window in its place again).
    virtual void BandFormRecreated(TCaptionBand &ABand) = 0;
};

// The caption of a form on this platform. The window manager draws the title bar and lets no
// program paint or place buttons there, so a form that has caption buttons or a caption colour
// to show gets this band across the top of its client area instead: as high as the application
// style's title bar (a tool window's as high as its tool-window title bar), showing the form's
// title (kept up to date with the window title), the caption colour when a painter is set,
// and whatever its hooks paint after it (the buttons, at its right end). Its context menu
// (SystemMenu) stands for the window's system menu. The form's top contents margin is raised
// by the band's height while it is shown, so the form's layout starts below it. A form with
// neither hooks nor caption painter shows no band. Main thread only.
class TCaptionBand : public QWidget
{
public:
    using TCaptionPainter = std::function<void(QPainter &APainter, const QWidget *AForm)>;

    // The band of AForm, created when missing (AForm's top-level widget is taken).
    static TCaptionBand *Ensure(QWidget *AForm);
    // The band of AForm; none when it has none.
    static TCaptionBand *Of(const QWidget *AForm);

    ~TCaptionBand() override;

    QWidget *Form() const { return m_form; }
    bool IsToolWindow() const;
    // The style's title bar height, for a tool window the tool-window title bar's.
    int BandHeight() const;

    void AddHook(ICaptionBandHook *AHook);
    // The band lays itself out anew once the event loop runs again (a form's hooks leave it
    // while the form is being destroyed).
    void RemoveHook(ICaptionBandHook *AHook);
    const std::vector<ICaptionBandHook *> &Hooks() const { return m_hooks; }

    // Paints the caption colour under the title; none by default (the palette's window colour).
    void SetCaptionPainter(TCaptionPainter APainter);
    bool HasCaptionPainter() const { return static_cast<bool>(m_captionPainter); }

    // The window's system menu.
    QMenu *SystemMenu() { return &m_systemMenu; }

    // Lays the band out anew (height, width, shown or not) and repaints it.
    void Refresh();

protected:
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    explicit TCaptionBand(QWidget *AForm);
    // Runs AEvent through the hooks around AOwn.
    bool Dispatch(QEvent *AEvent, const std::function<void()> &AOwn);
    void UpdateMargins(bool AShown);

    QWidget *m_form;
    std::vector<ICaptionBandHook *> m_hooks;
    TCaptionPainter m_captionPainter;
    QMenu m_systemMenu;
    int m_margin = 0; // the height added to the form's top margin
    WId m_lastWinId = 0;
    Qt::WindowFlags m_lastFlags;
};
