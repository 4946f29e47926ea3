// The yardstick of the launcher's start: a Qt Widgets program that shows one window and ends
// after its first paint.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class TWindow : public QWidget
{
protected:
    bool event(QEvent *AEvent) override
    {
        const bool handled = QWidget::event(AEvent);
        if (AEvent->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return handled;
    }

private:
    bool FPainted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TWindow window;
    window.resize(1024, 768);
    window.show();
    return application.exec();
}
