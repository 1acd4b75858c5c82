// msgpack-c: the provider list as an array of five-element arrays, texts as UTF-8 str, unpacked
// into a msgpack object tree and copied into the host records.
#include <msgpack.hpp>

#include <string>

#include "common/TextCodec.h"
#include "w4_binary/Codecs.h"

namespace bench {
namespace {

// Appends to the caller's vector, so the packed bytes need no copy.
class VectorSink {
public:
    explicit VectorSink(std::vector<uint8_t>& out) : out_(out) {}
    // The packer calls this for each piece it emits, headers and bodies alike, so out grows in
    // wire order.
    void write(const char* data, size_t size) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }

private:
    std::vector<uint8_t>& out_;
};

// The type is checked before via.str is read, since via is a union and only the member that
// matches type is valid.
bool Text(const msgpack::object& object, std::wstring& out) {
    if (object.type != msgpack::type::STR) return false;
    Utf8ToWide(object.via.str.ptr, object.via.str.size, out);
    return true;
}

// The text is converted first because a str header carries the UTF-8 byte length, which can differ
// from text.size(): U+20AC is one element but three bytes. The caller passes scratch so that its
// storage is reused from text to text.
void PackText(msgpack::packer<VectorSink>& packer, const std::wstring& text, std::string& scratch) {
    scratch.clear();
    AppendUtf8(text.data(), text.size(), scratch);
    packer.pack_str(static_cast<uint32_t>(scratch.size()));
    packer.pack_str_body(scratch.data(), static_cast<uint32_t>(scratch.size()));
}

}  // namespace

bool DecodeMsgpack(const uint8_t* data, size_t size, std::vector<ProviderRecord>& out) {
    out.clear();
    // Owns the memory behind the object tree, so it must outlive list, item and fields below.
    msgpack::object_handle handle;
    // unpack reports truncated or malformed bytes by throwing, which becomes a false return here.
    try {
        handle = msgpack::unpack(reinterpret_cast<const char*>(data), size);
    } catch (const std::exception&) {
        return false;
    }
    const msgpack::object& list = handle.get();
    if (list.type != msgpack::type::ARRAY) return false;
    // Sized up front, so a false return further down leaves out at full length, with the records
    // not yet reached still default.
    out.resize(list.via.array.size);
    for (uint32_t i = 0; i < list.via.array.size; ++i) {
        const msgpack::object& item = list.via.array.ptr[i];
        // The size test must come before fields[0] to fields[4] are touched.
        if (item.type != msgpack::type::ARRAY || item.via.array.size != 5) return false;
        const msgpack::object* fields = item.via.array.ptr;
        ProviderRecord& provider = out[i];
        if (!Text(fields[0], provider.type) || !Text(fields[1], provider.instanceId) ||
            fields[2].type != msgpack::type::BOOLEAN || !Text(fields[3], provider.providerName) ||
            !Text(fields[4], provider.version)) {
            return false;
        }
        provider.isOnline = fields[2].via.boolean;
    }
    return true;
}

bool EncodeMsgpack(const std::vector<ProviderRecord>& providers, std::vector<uint8_t>& out) {
    out.clear();
    VectorSink sink(out);
    msgpack::packer<VectorSink> packer(sink);
    std::string scratch;
    // pack_array writes only a header, so exactly that many elements must follow: one array of
    // five per provider, in the field order DecodeMsgpack expects.
    packer.pack_array(static_cast<uint32_t>(providers.size()));
    for (const ProviderRecord& provider : providers) {
        packer.pack_array(5);
        PackText(packer, provider.type, scratch);
        PackText(packer, provider.instanceId, scratch);
        if (provider.isOnline) {
            packer.pack_true();
        } else {
            packer.pack_false();
        }
        PackText(packer, provider.providerName, scratch);
        PackText(packer, provider.version, scratch);
    }
    return true;
}

}  // namespace bench
