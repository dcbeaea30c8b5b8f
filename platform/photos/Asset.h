#pragma once

#include <memory>
#include <optional>

#include "platform/core/FileManager.h"
#include "platform/core/Url.h"
#include "platform/photos/AssetRepresentation.h"

namespace platform {

// A photo-library item as a lookup found it. Immutable; safe to use from any thread.
class Asset {
public:
    Asset(Url url, std::optional<FileTime> date, std::shared_ptr<const AssetRepresentation> representation)
        : url_(std::move(url)), date_(date), representation_(std::move(representation)) {}

    const Url& url() const { return url_; }
    // The date the item was taken or added; nullopt when the library has none.
    const std::optional<FileTime>& date() const { return date_; }
    std::shared_ptr<const AssetRepresentation> defaultRepresentation() const { return representation_; }

private:
    Url url_;
    std::optional<FileTime> date_;
    std::shared_ptr<const AssetRepresentation> representation_;
};

}  // namespace platform
