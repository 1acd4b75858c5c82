#include "serializer/PayloadStreams.h"

#include <utility>

namespace {

constexpr char kPackageVersion[] = "PackageVersion";
constexpr char kCreationTimestamp[] = "CreationTimestamp";
constexpr char kConversationId[] = "ConversationId";
constexpr char kClientId[] = "ClientId";
constexpr char kFlags[] = "Flags";
constexpr char kContent[] = "Content";

}  // namespace

CPayloadHeader::~CPayloadHeader() = default;

CPayloadOutputStream::CPayloadOutputStream() = default;
CPayloadOutputStream::~CPayloadOutputStream() = default;

void CPayloadOutputStream::SetTarget(std::vector<uint8_t>* target) {
    CJsonOutputStream::SetTarget(target);
    depth_ = 0;
}

void CPayloadOutputStream::SetBuffer(CV::IOutputStreamBuffer* buffer) {
    CJsonOutputStream::SetBuffer(buffer);
    depth_ = 0;
}

bool CPayloadOutputStream::BeginObject(const char* name, uint32_t version) {
    if (depth_ != 0) {
        if (!CJsonOutputStream::BeginObject(name, version)) return false;
        ++depth_;
        return true;
    }
    return OpenEnvelope(name, version);
}

bool CPayloadOutputStream::OpenEnvelope(const char* name, uint32_t version) {
    // The brace, the header and "Content" go out whole or not at all.
    const Place before = Here();
    bool opened = false;
    try {
        // Version 0 at the top level writes the brace alone: the envelope has no "Version".
        if (CJsonOutputStream::BeginObject(name, 0)) {
            Write(kPackageVersion, header_.packageVersion);
            Write(kCreationTimestamp, header_.creationTimestamp);
            Write(kConversationId, header_.conversationId);
            Write(kClientId, header_.clientId);
            Write(kFlags, header_.flags);
            opened = CJsonOutputStream::BeginObject(kContent, version);
        }
    } catch (...) {
        Restore(before);
        throw;
    }
    if (!opened) {
        Restore(before);
        return false;
    }
    depth_ = 1;
    return true;
}

bool CPayloadOutputStream::BeginCollection(const char* name, size_t count) {
    if (!CJsonOutputStream::BeginCollection(name, count)) return false;
    ++depth_;
    return true;
}

bool CPayloadOutputStream::End(size_t count) {
    if (depth_ == 0) return CJsonOutputStream::End(count);  // nothing of ours is open
    --depth_;
    if (depth_ != 0) return CJsonOutputStream::End(count);
    return CJsonOutputStream::End(count) && CJsonOutputStream::End(count);
}

CPayloadInputStream::CPayloadInputStream() = default;
CPayloadInputStream::~CPayloadInputStream() = default;

void CPayloadInputStream::LeaveAll() {
    CJsonInputStream::LeaveAll();
    depth_ = 0;
}

bool CPayloadInputStream::BeginObject(const char* name, uint32_t& version) {
    // GetCurrent ends the envelope (depth_ back to 0) when the buffer got new bytes since.
    if (depth_ != 0 && GetCurrent() != nullptr) {
        if (!EnterItemObject(version) && !CJsonInputStream::BeginObject(name, version))
            return false;
        ++depth_;
        return true;
    }
    return EnterEnvelope(name, version);
}

bool CPayloadInputStream::EnterEnvelope(const char* name, uint32_t& version) {
    if (!CJsonInputStream::BeginObject(name, version)) return false;
    // Read into the spare header, so that the header always describes the last envelope that
    // was accepted; the two trade places then, and the strings keep their storage for the next.
    CPayloadHeader& header = pending_;
    // The scalar and text reads are final, so the field reads with the names' lengths known
    // give the same results and reports without the virtual call.
    const bool entered =
        ReadField<sizeof(kPackageVersion) - 1>(kPackageVersion, header.packageVersion) &&
        Read(kCreationTimestamp, header.creationTimestamp) &&
        ReadField<sizeof(kConversationId) - 1>(kConversationId, header.conversationId) &&
        ReadField<sizeof(kClientId) - 1>(kClientId, header.clientId) &&
        ReadField<sizeof(kFlags) - 1>(kFlags, header.flags) &&
        CJsonInputStream::BeginObject(kContent, version);
    if (!entered) {
        version = 0;
        CJsonInputStream::End(0);  // back out of the envelope, so the next payload parses anew
        return false;
    }
    std::swap(header_.packageVersion, header.packageVersion);
    std::swap(header_.creationTimestamp, header.creationTimestamp);
    header_.conversationId.swap(header.conversationId);
    header_.clientId.swap(header.clientId);
    std::swap(header_.flags, header.flags);
    depth_ = 1;
    return true;
}

bool CPayloadInputStream::BeginCollection(const char* name, size_t& count) {
    if (!CJsonInputStream::BeginCollection(name, count)) return false;
    ++depth_;
    return true;
}

bool CPayloadInputStream::End(size_t count) {
    if (depth_ != 0 && GetCurrent() != nullptr) {
        --depth_;
        if (depth_ == 0) CJsonInputStream::End(count);  // from "Content" to the envelope
    }
    return CJsonInputStream::End(count);
}
