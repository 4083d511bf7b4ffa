#include "platform/system/NoDisplay.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {
// One message held back, with what the handler needs to print it later.
struct THeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<THeldMessage>* held = nullptr;

void giveUp(const QString& fatal)
{
    QStringList texts;
    for (const THeldMessage& m : *held)
        texts << m.text;
    texts << fatal;
    QString out = NoDisplayMessage(texts, qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (out.isEmpty())
        out = texts.join(u'\n');
    const QByteArray bytes = out.toLocal8Bit() + '\n';
    (void)!::write(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
    // Qt's state is half built: leave without running anything of it.
    ::_exit(NoDisplayExitStatus);
}

void holdBack(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        giveUp(text);
    held->append({type, QByteArray(context.file), QByteArray(context.function), QByteArray(context.category),
                  context.line, text});
}
} // namespace

QString NoDisplayMessage(const QStringList& qtMessages, const QString& display, const QString& waylandDisplay)
{
    const QString all = qtMessages.join(u'\n');
    const bool unreachable = all.contains(QLatin1String("could not connect to display")) ||
        all.contains(QLatin1String("Failed to create wl_display"));
    const bool noPlatform = all.contains(QLatin1String("no Qt platform plugin could be initialized"));
    if (display.isEmpty() && waylandDisplay.isEmpty() && (unreachable || noPlatform))
        return QStringLiteral("dialmira: there is no display to show the window on (DISPLAY is not set). "
                              "Set DISPLAY or start Dialmira from a desktop session.");
    if (unreachable)
        return QStringLiteral("dialmira: the display \"%1\" cannot be reached to show the window on. "
                              "Set DISPLAY to a running display or start Dialmira from a desktop session.")
            .arg(display.isEmpty() ? waylandDisplay : display);
    return {};
}

TNoDisplayGuard::TNoDisplayGuard()
{
    Q_ASSERT(!held);
    held = new QList<THeldMessage>;
    previousHandler = qInstallMessageHandler(holdBack);
}

TNoDisplayGuard::~TNoDisplayGuard()
{
    qInstallMessageHandler(previousHandler);
    for (const THeldMessage& m : *held) {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        if (previousHandler)
            previousHandler(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
    delete held;
    held = nullptr;
}
