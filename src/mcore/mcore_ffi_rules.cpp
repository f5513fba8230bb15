#include "mcore/mcore_ffi_rules.h"

#include <QStringDecoder>
#include <cstring>
#include <memory>

namespace mirvalo {

std::optional<QString> takeNativeString(char* native, NativeFree free) {
    if (!native)
        return std::nullopt;
    // Free on every way out, the decoder's included.
    std::unique_ptr<char, NativeFree> owner(native, free);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(QByteArrayView(native, static_cast<qsizetype>(std::strlen(native))));
    return text;
}

} // namespace mirvalo
