#pragma once
// Cuts a byte stream into CR-terminated lines. Pure logic: no port, no timer.
// A line is everything between two CRs, without the CR; it may be empty and
// may hold any other byte (NUL and LF included). There is no length limit.

#include <QByteArray>

#include <cstring>
#include <utility>

class TSerialLineFramer {
public:
    static constexpr char kTerminator = '\r';

    // Appends bytes to the current line and calls onLine(QByteArray&&) for
    // each line a CR completes, in order. When onLine returns false the rest
    // of the chunk is not framed (the receiver went away or was disarmed).
    // Returns the number of lines delivered.
    template <typename OnLine> int Feed(const char* data, qsizetype size, OnLine&& onLine)
    {
        int lines = 0;
        const char* end = data + size;
        while (data < end) {
            const auto* cr = static_cast<const char*>(std::memchr(data, kTerminator, size_t(end - data)));
            if (!cr) {
                line_.append(data, end - data);
                break;
            }
            QByteArray line;
            if (line_.isEmpty()) {
                line = QByteArray(data, cr - data);
            } else {
                line_.append(data, cr - data);
                line = std::exchange(line_, QByteArray());
            }
            data = cr + 1;
            ++lines;
            if (!onLine(std::move(line)))
                break;
        }
        return lines;
    }

    // Drops the partial line.
    void Reset() { line_ = QByteArray(); }
    // Bytes collected for the line not yet ended.
    qsizetype PendingSize() const { return line_.size(); }

private:
    QByteArray line_;
};
