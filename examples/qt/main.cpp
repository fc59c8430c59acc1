// Four Quillet views in a Qt Widgets window (Qt 5 or Qt 6, one source): a
// 2x2 grid of native child widgets (Qt::WA_NativeWindow), each filled by a
// view through its X window id (QWidget::winId()); a text field for a URL or a device's parameters
// (key=value pairs separated by blanks), a hidden field for the device's
// password and Play/Stop buttons for all four views. The views' main-loop work comes in through the library's wakeup
// descriptor, watched by a QSocketNotifier.
//
//   quillet-qt-example (quillet-qt6-example) [--url TEXT] [--play] [--events]
//     --url TEXT   put TEXT in the text field
//     --play       press Play once the views are made
//     --events     print the window's and the views' X window ids and every
//                  event on standard output
//
// The control must be registered once: regsvr <prefix>/lib/libquillet.so.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <quillet/quillet_embed.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool g_printEvents = false;

// A child widget with an X window of its own that Qt never paints: the view
// draws into it.
class ViewWidget : public QWidget {
public:
    explicit ViewWidget(int number) : m_number(number) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(160, 90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    ~ViewWidget() override { quillet_view_destroy(m_view); }

    // Makes the view in this widget's X window; false with the reason on
    // standard error.
    bool MakeView() {
        m_view = quillet_view_create_x11(static_cast<unsigned long>(winId()));
        if (!m_view) {
            std::fprintf(stderr, "view %d: %s\n", m_number, quillet_last_error());
            return false;
        }
        quillet_view_set_event_callback(m_view, &ViewWidget::OnEvent, this);
        return true;
    }

    // A URL plays as it is; "key=value key=value" pushes each pair, and
    // `password` as "password" when there is one, and starts a live view.
    void Play(const QString& text, const QString& password) {
        if (!text.contains('=') || text.contains("://")) {
            Push("url", text);
            Call("PlayVod");
            return;
        }
        for (const QString& pair : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
            const int equals = pair.indexOf('=');
            if (equals > 0) Push(pair.left(equals), pair.mid(equals + 1));
        }
        if (!password.isEmpty()) Push("password", password);
        Call("RealPlay");
    }
    void Stop() { Call("StopPlayVod"); }
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    void Push(const QString& key, const QString& value) {
        const QByteArray k = key.toUtf8(), v = value.toUtf8();
        const char* args[] = {k.constData(), v.constData()};
        quillet_view_call(m_view, "PushParameter", 2, args, nullptr);
    }
    void Call(const char* method) {
        if (quillet_view_call(m_view, method, 0, nullptr, nullptr) < 0)
            std::fprintf(stderr, "%s: %s\n", method, quillet_last_error());
    }
    static void OnEvent(void* user, long type, long value, const char* desc) {
        if (!g_printEvents) return;
        std::printf("view %d event %ld %ld %s\n", static_cast<ViewWidget*>(user)->m_number, type, value, desc);
        std::fflush(stdout);
    }

    const int m_number;
    quillet_view* m_view = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // The views draw into X windows: the xcb platform, whatever the session.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QString url;
    bool playAtStart = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--url" && i + 1 < args.size())
            url = args[++i];
        else if (args[i] == "--play")
            playAtStart = true;
        else if (args[i] == "--events")
            g_printEvents = true;
        else {
            std::fprintf(stderr, "usage: %s [--url TEXT] [--play] [--events]\n", argv[0]);
            return 2;
        }
    }

    QWidget window;
    window.setWindowTitle("Quillet in Qt");
    window.resize(960, 600);
    auto* box = new QVBoxLayout(&window);
    auto* bar = new QHBoxLayout();
    auto* entry = new QLineEdit(url);
    // The device's password, shown as dots, never in the text field.
    auto* password = new QLineEdit();
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText("password");
    auto* playButton = new QPushButton("Play");
    auto* stopButton = new QPushButton("Stop");
    bar->addWidget(entry);
    bar->addWidget(password);
    bar->addWidget(playButton);
    bar->addWidget(stopButton);
    auto* grid = new QGridLayout();
    std::vector<ViewWidget*> views;
    for (int i = 0; i < 4; ++i) {
        views.push_back(new ViewWidget(i + 1));
        grid->addWidget(views.back(), i / 2, i % 2);
    }
    box->addLayout(bar);
    box->addLayout(grid, 1);
    window.show();

    for (ViewWidget* view : views)
        if (!view->MakeView()) return 1;
    QSocketNotifier wakeup(quillet_wakeup_fd(), QSocketNotifier::Read);
    QObject::connect(&wakeup, &QSocketNotifier::activated, [] { quillet_dispatch(); });
    QObject::connect(playButton, &QPushButton::clicked, [&] {
        for (ViewWidget* view : views)
            view->Play(entry->text(), password->text());
    });
    QObject::connect(stopButton, &QPushButton::clicked, [&] {
        for (ViewWidget* view : views)
            view->Stop();
    });

    if (g_printEvents) {
        std::printf("window 0x%lx\n", static_cast<unsigned long>(window.winId()));
        for (size_t i = 0; i < views.size(); ++i)
            std::printf("view %zu 0x%lx\n", i + 1, static_cast<unsigned long>(views[i]->winId()));
        std::fflush(stdout);
    }
    if (playAtStart) playButton->click();
    return app.exec();
}
