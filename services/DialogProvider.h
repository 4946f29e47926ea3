#pragma once

#include "platform/core/ModalResult.h"
#include "platform/core/Set.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class QObject;

// The message dialog's vocabulary, with the original's names, order and numbers.
enum class TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom,
};

enum class TMsgDlgBtn
{
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose,
};

using TMsgDlgButtons = Set<TMsgDlgBtn>;

// The modal result a button closes its dialog with (mrNone for mbHelp, which does not close).
TModalResult ModalResultOf(TMsgDlgBtn AButton);

// The window a dialog is centred over (and whose caption it may take): a form, else a
// window given by its native id, else, with OrMainWindow, the application's main window.
// With none of them the dialog keeps the platform's position.
struct TDialogWindow
{
    QObject *Form = nullptr;
    quintptr WindowId = 0;
    bool OrMainWindow = true;

    static TDialogWindow OfForm(QObject *AForm) { return {AForm, 0, true}; }
    static TDialogWindow OfWindowId(quintptr AWindowId) { return {nullptr, AWindowId, true}; }
    // No window at all: the platform's position.
    static TDialogWindow None() { return {nullptr, 0, false}; }
};

// A message box: a text with an icon and a set of standard buttons.
struct TMessageBoxRequest
{
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    QString Text;
    TMsgDlgButtons Buttons;
    // The button that is the default (and has the focus) is the one whose modal result
    // equals this; with none, the platform chooses (OK, else Yes, else Retry).
    std::optional<TModalResult> DefaultResult;
    TDialogWindow CenterOver;
    // True: the caption is that of the window centred over (when there is one); false: the
    // platform's caption for the dialog type.
    bool CaptionFromWindow = false;
    // True: the arrow cursor is shown while the box is open, whatever cursor was set.
    bool ArrowCursor = false;
};

// A box with buttons of free captions, laid out in caption order.
struct TButtonBoxRequest
{
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    QString Text;
    // The box's title; empty: the platform's caption for the dialog type.
    QString Title;
    QStringList Captions;
    int DefaultIndex = -1; // the button that Enter presses; -1: none
    int CancelIndex = -1;  // the button that Escape presses; -1: none
    TDialogWindow CenterOver;
};

// A question for one line of text.
struct TInputQueryRequest
{
    QString Caption;
    QString Prompt;
    QString Value; // the text the edit starts with
    TDialogWindow CenterOver;
};

// Shows the dialogs that non-UI code asks for. Every dialog of the model code goes through
// the provider the process installs at start-up (the widgets' provider in a program, a
// scripted one in tests), so the model runs without a person in front of it. Main thread
// only.
class TDialogProvider
{
public:
    virtual ~TDialogProvider() = default;

    // Shows the box and answers the modal result of the button that closed it.
    virtual TModalResult MessageBox(const TMessageBoxRequest &ARequest) = 0;
    // Shows the box and answers the index of the pressed button; -1 when it was closed
    // without one.
    virtual int ButtonBox(const TButtonBoxRequest &ARequest) = 0;
    // Asks for a text; true with the text in AValue when it was confirmed, false (AValue
    // unchanged) when it was cancelled.
    virtual bool InputQuery(const TInputQueryRequest &ARequest, QString &AValue) = 0;

    // The installed provider; raises EInvalidOperation naming the dialog's text when there
    // is none: nothing answers on a person's behalf.
    static TDialogProvider &Installed(const QString &ADialogText);
    static bool IsInstalled();
    // Installs the provider (not owned; nullptr uninstalls) and returns the one before.
    static TDialogProvider *Install(TDialogProvider *AProvider);
};

// Installs a provider for the lifetime of this object and restores the previous one after.
class TScopedDialogProvider
{
public:
    explicit TScopedDialogProvider(TDialogProvider &AProvider) : m_previous(TDialogProvider::Install(&AProvider)) {}
    ~TScopedDialogProvider() { TDialogProvider::Install(m_previous); }
    TScopedDialogProvider(const TScopedDialogProvider &) = delete;
    TScopedDialogProvider &operator=(const TScopedDialogProvider &) = delete;

private:
    TDialogProvider *m_previous;
};
