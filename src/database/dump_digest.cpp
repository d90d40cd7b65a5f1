#include "database/dump_digest.h"

#include <QByteArrayView>

namespace quarvo {

void DumpDigest::add(std::string_view piece) {
    hash_.addData(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
}

std::string DumpDigest::hex() const {
    return hash_.result().toHex().toStdString();
}

std::string dump_digest(std::string_view dump) {
    DumpDigest digest;
    digest.add(dump);
    return digest.hex();
}

}  // namespace quarvo
