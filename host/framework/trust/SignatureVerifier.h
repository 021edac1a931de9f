// ISignatureVerifier of "module.tervo". A file is accepted only when it can be read and its
// SHA-256 is listed in "signature.pinnedSha256" of the configuration; every other file,
// and a null or empty path, is refused. On Windows an accepted file stays open without
// write or delete sharing until the process ends, so that the file checked is the file the
// caller loads next: it cannot be written, nor replaced by a rename, in between.
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class SignatureVerifier final : public RofObject<NSFRAMEWORK::ISignatureVerifier> {
public:
    SignatureVerifier() : RofObject(NSFRAMEWORK::IID_SignatureVerifier) {}

    // ISignatureVerifier
    int32_t HIX_ROF_CALL GetVerifierVersion() override { return 1; }
    bool HIX_ROF_CALL VerifyFile(const wchar_t* path) override;
};

}  // namespace hixfw
