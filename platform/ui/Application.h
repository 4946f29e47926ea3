#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object of a program with widgets. No exception may leave an event
// handler: notify catches what escapes one. EAbort ends the event silently; any other
// exception goes to the installed handler, and the program goes on.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);

    // Receives the exception in flight; it runs inside the catch, on the thread that
    // delivered the event.
    using TExceptionHandler = std::function<void(std::exception_ptr AException)>;
    // Installs the handler (the exception report installs its hook); an empty one restores
    // the default, which writes the exception's message to standard error.
    static void SetExceptionHandler(TExceptionHandler AHandler);

    bool notify(QObject *receiver, QEvent *event) override;
};
