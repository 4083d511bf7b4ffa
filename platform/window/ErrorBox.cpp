#include "platform/window/ErrorBox.h"

#include "platform/base/Errors.h"
#include "platform/window/MainForm.h"

#include <QApplication>
#include <QMessageBox>

namespace {
void showErrorBox(const QString& message)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ErrorHandler::WriteToStandardError(message);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent)
        parent = MainForm();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), WithBreaks(message), QMessageBox::Ok,
                    parent);
    box.exec();
}
} // namespace

void InstallErrorBox() { ErrorHandler::SetPresenter(showErrorBox); }

QString WithBreaks(const QString& text, int longest)
{
    constexpr QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / longest + 8);
    qsizetype wordStart = 0;
    while (wordStart < text.size()) {
        qsizetype end = wordStart;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QStringView word = QStringView(text).sliced(wordStart, end - wordStart);
        if (word.size() <= longest) {
            out += word;
        } else {
            int run = 0; // characters since the last place a line may break
            for (qsizetype i = 0; i < word.size(); ++i) {
                const QChar c = word[i];
                out += c;
                ++run;
                if (i + 1 == word.size() || c == u'-') // a line may break after a hyphen already
                    run = 0;
                else if (c == u'/' || c == u'_' || run >= longest)
                    out += kBreak, run = 0;
            }
        }
        while (end < text.size() && text[end].isSpace())
            out += text[end++];
        wordStart = end;
    }
    return out;
}
