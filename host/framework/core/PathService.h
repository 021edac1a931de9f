// IPathService of "module.core": folder 0x200002 is "folders.program", 0x200007 is
// "folders.logSettings" of the configuration; any other folder, or one not configured, is
// empty text. A returned text stays valid until the process ends.
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class PathService final : public RofObject<NSFRAMEWORK::IPathService> {
public:
    PathService() : RofObject(NSFRAMEWORK::IID_PathService) {}

    // IPathService
    uint32_t HIX_ROF_CALL GetFolderCount() override { return 2; }
    const wchar_t* HIX_ROF_CALL GetPath(uint32_t folderId, uint32_t reserved) override;
};

}  // namespace hixfw
