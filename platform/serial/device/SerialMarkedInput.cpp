#include "platform/serial/device/SerialMarkedInput.h"

#include <cstring>

QByteArray TSerialMarkedInput::Decode(const char* data, qsizetype size)
{
    if (state_ == State::Data && !std::memchr(data, 0xFF, size_t(size)))
        return QByteArray(data, size);
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        switch (state_) {
        case State::Data:
            if (c == 0xFF)
                state_ = State::Mark;
            else
                out.append(char(c));
            break;
        case State::Mark:
            if (c == 0x00) {
                state_ = State::MarkZero;
            } else {
                // FF FF is an escaped data byte 0xFF; anything else cannot
                // follow a mark, so both bytes are passed on unchanged.
                if (c != 0xFF)
                    out.append(char(0xFF));
                out.append(char(c));
                state_ = State::Data;
            }
            break;
        case State::MarkZero:
            if (c == 0x00) {
                ++breaks_;
            } else {
                ++errors_;
                out.append(char(c));
            }
            state_ = State::Data;
            break;
        }
    }
    return out;
}
