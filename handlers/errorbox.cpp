// The program's title, the error box and the final box at a failed start, and their texts.
#include "handlers/errorbox.h"

#include "handlers/modal.h"
#include "message/exceptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

// Code 0x2E, which errorBoxText() uses as a threshold as well as a character to append.
constexpr char16_t FullStop = u'.';

// The box lives on the stack, so a runner set through Modal::setRunner() must not keep the
// reference after it returns. With OK as the only button, the result carries no choice and is
// dropped.
void showBox(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    Modal::exec(box);
}

// The address is only printed, never dereferenced. It is null when the exception is neither a
// ProgramError nor a std::exception.
struct Kind {
    QString name;        // the program's name for its own kinds, e.g. "EInOutError", else the
                         // demangled type name
    const void *address; // where the exception object lives
};

Kind kindOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProgramError &e) {
        return {QString::fromLatin1(e.kind()), &e};
    } catch (const std::exception &e) {
        int status = 0;
        // __cxa_demangle() returns a malloc'd buffer, hence std::free as the deleter. When status
        // is not 0 there is no demangled name, and the raw typeid name is used.
        const std::unique_ptr<char, decltype(&std::free)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
        return {QString::fromLatin1(status == 0 ? name.get() : typeid(e).name()), &e};
    } catch (...) {
        return {QStringLiteral("Exception"), nullptr};
    }
}

} // namespace

// For example, "/opt/SMSTEXT.bin.old" becomes "SMSTEXT.bin.old", then "SMSTEXT", then "Smstext".
QString titleFromProgramPath(const QString &path)
{
    // lastIndexOf() gives -1 for a separator that does not occur, so with neither present mid(0)
    // keeps the whole string.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString title = path.mid(separator + 1);
    title.truncate(title.indexOf(FullStop) < 0 ? title.size() : title.indexOf(FullStop));
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

const QString &applicationTitle()
{
    // Derived on the first call and then kept, so that call must come after the application object
    // exists: the path is empty before.
    static const QString title = titleFromProgramPath(QCoreApplication::applicationFilePath());
    return title;
}

// A message ending in "t" (0x74) gets the full stop, one ending in "!" (0x21) does not. The empty
// test must come first, because back() needs a last character.
QString errorBoxText(const QString &message)
{
    // Compared as an 8-bit code: every character beyond Latin-1 counts as above the full stop.
    if (!message.isEmpty() && message.back().unicode() > FullStop)
        return message + FullStop;
    return message;
}

// Rethrows to sort by type, so the pointer must hold an exception. std::bad_alloc has to be caught
// before its base std::exception, or its what() text would replace the German one.
QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProgramError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Zu wenig Arbeitsspeicher");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

void showErrorBox(const std::exception_ptr &error)
{
    showBox(applicationTitle(), errorBoxText(messageOf(error)));
}

void showErrorMessage(const QString &text)
{
    showBox(QStringLiteral("Fehler"), text);
}

QString startupFailureText(const std::exception_ptr &error, const QString &programPath)
{
    const QString message = messageOf(error);
    const Kind kind = kindOf(error);
    // The multi-argument arg() replaces all places in one pass, so a "%1" inside the message stays
    // as it is. The address has at least eight hex digits: 0x7f prints as 0000007F, null as
    // 00000000.
    return QStringLiteral("Exception %1 in Modul %2 bei %3.\n%4%5")
        .arg(kind.name, QFileInfo(programPath).fileName(),
             QStringLiteral("%1").arg(quintptr(kind.address), 8, 16, QLatin1Char('0')).toUpper(),
             message, message.endsWith(FullStop) ? QString() : QStringLiteral("."));
}

void showStartupFailure(const std::exception_ptr &error)
{
    showBox(QStringLiteral("Anwendungsfehler"),
            startupFailureText(error, QCoreApplication::applicationFilePath()));
}

void writeStartupFailure(const std::exception_ptr &error)
{
    const QByteArray text =
        startupFailureText(error, QCoreApplication::applicationFilePath()).toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}
