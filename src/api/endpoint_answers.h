#pragma once

// Shared by the endpoint files of MirvaloApi: reading an answer into a record.
#include "api/json_reader.h"
#include "api/mirvalo_api.h"

namespace mirvalo {

template <class T>
std::optional<T> MirvaloApi::_record(const HttpResult& result, const QString& path, T (*read)(JsonReader&)) {
    const std::optional<QJsonObject> object = _object(result, path);
    if (!object) {
        return std::nullopt;
    }
    JsonReader reader(*object);
    T record = read(reader);
    if (reader.faulted()) {
        _logUnreadable(path, reader.faults());
        return std::nullopt;
    }
    return record;
}

} // namespace mirvalo
