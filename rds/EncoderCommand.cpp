#include "rds/EncoderCommand.h"

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int> piCode(QByteArrayView value)
{
    if (value.size() != 4)
        return std::nullopt;
    int code = 0;
    for (char c : value) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        code = code << 4 | digit;
    }
    return code;
}

std::optional<int> programmeType(QByteArrayView value)
{
    if (value.isEmpty() || value.size() > 2 || !isDigit(value[0]) || (value.size() == 2 && !isDigit(value[1])))
        return std::nullopt;
    const int pty = value.size() == 1 ? value[0] - '0' : (value[0] - '0') * 10 + (value[1] - '0');
    return pty <= 31 ? std::optional<int>(pty) : std::nullopt;
}

std::optional<int> flag(QByteArrayView value)
{
    if (value == "0")
        return 0;
    if (value == "1")
        return 1;
    return std::nullopt;
}

} // namespace

std::optional<TEncoderCommand> ReadEncoderCommand(QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    const QByteArrayView key = line.first(eq);
    const QByteArrayView value = line.sliced(eq + 1);
    auto command = [](TEncoderCommand::TField field, std::optional<int> v) -> std::optional<TEncoderCommand> {
        return v ? std::optional<TEncoderCommand>(TEncoderCommand{field, *v}) : std::nullopt;
    };
    if (key == "PI")
        return command(TEncoderCommand::Pi, piCode(value));
    if (key == "PTY")
        return command(TEncoderCommand::Pty, programmeType(value));
    if (key == "TP")
        return command(TEncoderCommand::Tp, flag(value));
    if (key == "TA")
        return command(TEncoderCommand::Ta, flag(value));
    if (key == "MS")
        return command(TEncoderCommand::Ms, flag(value));
    return std::nullopt;
}
