// A window that takes typed text, for end-to-end tests: one text field whose text is written to a
// file as it changes, "READY" printed once the window is shown, "KEY <name>" for every key
// pressed in it (Escape and the arrows too, which change no text), and "FOCUS in" or "FOCUS out"
// as it gets or loses the keyboard.
//   typing_window <title> <file>
// Run with QT_QPA_PLATFORM=wayland it is a Wayland program's window.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {
class KeyLog : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            const QString name = QKeySequence(static_cast<QKeyEvent*>(event)->key()).toString();
            std::printf("KEY %s\n", qPrintable(name));
            std::fflush(stdout);
        } else if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched->isWindowType()) {
            std::printf("FOCUS %s\n", event->type() == QEvent::FocusIn ? "in" : "out");
            std::fflush(stdout);
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: typing_window <title> <file>\n");
        return 2;
    }
    const QString file = args.at(2);
    QWidget window;
    window.setWindowTitle(args.at(1));
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    window.resize(400, 120);
    QObject::connect(field, &QLineEdit::textChanged, [file](const QString& text) {
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(text.toUtf8());
            out.commit();
        }
    });
    KeyLog keys;
    app.installEventFilter(&keys);
    window.show();
    field->setFocus();
    QTimer::singleShot(0, [] {
        std::printf("READY\n");
        std::fflush(stdout);
    });
    return app.exec();
}
