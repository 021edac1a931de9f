// Builds a PackedFieldsPayload the way the host packs one: the header, the pair records,
// then the text bytes, every offset counted from the payload's first byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hixsdk/HixModuleKit.h"

class PackedFields {
public:
    PackedFields(std::vector<std::string> texts, std::vector<std::pair<std::string, std::string>> pairs) {
        const size_t head = sizeof(DLPSUBMODULE::PackedFieldsPayload) + pairs.size() * sizeof(DLPSUBMODULE::PackedPair);
        bytes_.assign(head, 0);
        DLPSUBMODULE::PackedFieldsPayload header{};
        for (size_t i = 0; i < 6; ++i) header.texts[i] = Append(i < texts.size() ? texts[i] : std::string());
        header.pairCount = static_cast<uint32_t>(pairs.size());
        std::vector<DLPSUBMODULE::PackedPair> records;
        for (const auto& p : pairs) records.push_back({Append(p.first), Append(p.second)});
        std::memcpy(bytes_.data(), &header, sizeof(header));
        if (!records.empty())
            std::memcpy(bytes_.data() + sizeof(header), records.data(), records.size() * sizeof(records[0]));
    }
    // A text of length 0 whose offset points far outside the payload: it must not be read.
    void SetEmptyTextOffset(int text, uint32_t offset) {
        DLPSUBMODULE::PackedSpan span{offset, 0};
        std::memcpy(bytes_.data() + sizeof(span) * static_cast<size_t>(text), &span, sizeof(span));
    }
    const void* data() const { return bytes_.data(); }

private:
    DLPSUBMODULE::PackedSpan Append(const std::string& text) {
        DLPSUBMODULE::PackedSpan span{static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(text.size())};
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return span;
    }
    std::vector<unsigned char> bytes_;
};
