/*
 * Rewrites received bytes so that every LF, CR LF or CR becomes one CR, keeping the CR state and
 * line length across chunks, and wraps a port device so that each successful read passes through
 * this rewrite.
 */
#include "platform/serial/device/LineEnds.h"

#include <algorithm>

qsizetype TLineEndsToCr::Translate(char* data, qsizetype size)
{
    const char* in = data;
    const char* const end = data + size;
    char* out = data;
    while (in < end) {
        // An LF right after a CR, even one that ended the previous chunk, is part of that end and
        // is dropped.
        if (afterCr_ && *in == '\n') {
            ++in;
            afterCr_ = false;
            continue;
        }
        // The bytes of the line up to its end, copied while the line has
        // room and dropped beyond it.
        const char* stop = std::find_if(in, end, [](char c) { return c == '\r' || c == '\n'; });
        // The cap counts across chunks: with lineBytes_ at 1020 and 10 bytes before the end, 4 are
        // kept and 6 dropped; later bytes keep 0 until the line ends.
        const qsizetype keep = std::min<qsizetype>(stop - in, kMaxLineBytes - lineBytes_);
        // Output never overtakes input, since bytes are only dropped or replaced one for one, so
        // copying in place is sound; nothing moves while nothing has been dropped.
        if (out != in)
            std::copy(in, in + keep, out);
        out += keep;
        lineBytes_ += keep;
        afterCr_ = false;
        if (stop == end)
            break;
        // Each end, CR or LF, writes one CR: "a\r\nb\n" becomes "a\rb\r".
        afterCr_ = *stop == '\r';
        *out++ = '\r';
        lineBytes_ = 0;
        in = stop + 1;
    }
    return out - data;
}

namespace {

class TLinesEndingInCr : public TPortDevice {
public:
    explicit TLinesEndingInCr(std::unique_ptr<TPortDevice> device) : device_(std::move(device)) { }

    void Configure(const TPortConfig& config) override { device_->Configure(config); }
    int Handle() const override { return device_->Handle(); }
    ReadResult Read(QByteArray& out, int* error) override
    {
        const ReadResult result = device_->Read(out, error);
        // Empty, Held and Lost pass through untouched.
        if (result != ReadResult::Data)
            return result;
        out.truncate(ends_.Translate(out.data(), out.size()));
        // Bytes came even when all were line ends that belonged to one before.
        return out.isEmpty() ? ReadResult::Held : ReadResult::Data;
    }
    void FlushInput() override { device_->FlushInput(); }
    int InputWaiting() const override { return device_->InputWaiting(); }
    std::optional<TModemLines> ModemLines() const override { return device_->ModemLines(); }
    std::optional<TSerialLineEvents> LineEvents() const override { return device_->LineEvents(); }
    bool SetDTR(bool on) override { return device_->SetDTR(on); }
    void SetLineTimeout(std::chrono::milliseconds timeout) override { device_->SetLineTimeout(timeout); }

private:
    std::unique_ptr<TPortDevice> device_;
    TLineEndsToCr ends_;
};

} // namespace

std::unique_ptr<TPortDevice> WithLinesEndingInCr(std::unique_ptr<TPortDevice> device)
{
    return std::make_unique<TLinesEndingInCr>(std::move(device));
}
