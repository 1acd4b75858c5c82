// KeptReaders: the readers that a browser or a user administration hands to the host's callback,
// kept by that object between calls (as a subscription keeps its reader) rather than made on the
// stack of each call: a reader the host holds on to past its callback is still alive then,
// detached from the bytes (its reads fail), until the object is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <portway/DataSpan.h>

#include "converters/Converter.h"
#include "host/LoadedPayload.h"

template <typename Reader>
class KeptReaders {
public:
    KeptReaders() = default;
    KeptReaders(const KeptReaders&) = delete;
    KeptReaders& operator=(const KeptReaders&) = delete;

    // Calls callback with a reader of format 0 over payload, its record as InitProperties makes
    // it, and returns the callback's result. When the callback returns or throws, the reader is
    // detached and what the host put in its record is released. The callback may destroy the
    // object that holds this (the call keeps a share of its reader meanwhile) or call it again:
    // that call gets another reader.
    bool HandOut(const DataSpan& payload, const std::function<bool(CV::IConverter&)>& callback) {
        const std::shared_ptr<Reader> reader = Idle();
        reader->InitProperties();
        // Declared before the payload is loaded, so that the record is reset after the detach.
        const ResetOnReturn reset(*reader);
        const LoadedPayload loaded(*reader, payload);
        // An empty callback throws std::bad_function_call here.
        return callback(*reader);
    }

private:
    class ResetOnReturn {
    public:
        explicit ResetOnReturn(CConverter& reader) : reader_(reader) {}
        ResetOnReturn(const ResetOnReturn&) = delete;
        ResetOnReturn& operator=(const ResetOnReturn&) = delete;
        ~ResetOnReturn() { reader_.ResetForReuse(); }

    private:
        CConverter& reader_;
    };

    // A reader that no running call holds: only this object shares it then (everything runs on
    // one thread). One more is made for a call from inside another one's callback.
    std::shared_ptr<Reader> Idle() {
        for (const std::shared_ptr<Reader>& kept : readers_) {
            if (kept.use_count() == 1) return kept;
        }
        return readers_.emplace_back(std::make_shared<Reader>(0, true));
    }

    std::vector<std::shared_ptr<Reader>> readers_;
};
