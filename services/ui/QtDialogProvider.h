#pragma once

#include "services/DialogProvider.h"
#include "services/SystemCL.h"

class QWidget;

// The dialog provider of a program with a user interface: QMessageBox, a box of its own for
// free button captions, and QInputDialog, each with the window of the request as parent
// (the main form when the request names none, as TTForm::MainForm tells). The program
// installs it at start-up (TScopedDialogProvider, or TDialogProvider::Install). A carriage
// return in a text or prompt shows as a line break. Main thread only.
//
// Qt lays out the buttons of a message box by their roles; the free-caption box puts its
// buttons left to right in caption order.
class TQtDialogProvider final : public TDialogProvider
{
public:
    TModalResult MessageBox(const TMessageBoxRequest &ARequest) override;
    int ButtonBox(const TButtonBoxRequest &ARequest) override;
    bool InputQuery(const TInputQueryRequest &ARequest, QString &AValue) override;

    // The widget a request's window names: the form (or its widget), the window with that
    // id, or the main form; nullptr for none.
    static QWidget *WindowOf(const TDialogWindow &AWindow);
    // The caption of a box of that type when it takes none from a window.
    static QString PlatformCaption(TMsgDlgType AType);
};

// Opens addresses with the desktop's handlers (QDesktopServices, xdg-open on Linux). The
// program installs it at start-up with TSystemCL::SetDesktopOpener.
class TQtDesktopOpener final : public TDesktopOpener
{
public:
    bool OpenUrl(const QUrl &AUrl) override;
};
