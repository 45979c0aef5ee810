/*
 * Builds a two-link BIO chain: a buffer BIO on top of a custom source whose read callback preads
 * the range. The source keeps its position in a RangeState; its destroy callback deletes that
 * state when the chain is freed, and Failed() reads the state's lasting flag.
 */
#include "platform/FileRangeStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quarnel {
namespace {

// Large enough that a read costs far less than digesting what it returns.
constexpr long kBufferSize = 256L * 1024;

// offset is the next byte to read and end is one past the last; failed, once set, stays set.
struct RangeState {
    int fd = -1;
    uint64_t offset = 0;
    uint64_t end = 0;
    bool failed = false;
};

RangeState* StateOf(BIO* bio) {
    return static_cast<RangeState*>(BIO_get_data(bio));
}

int RangeRead(BIO* bio, char* out, int size) {
    RangeState* state = StateOf(bio);
    BIO_clear_retry_flags(bio);
    // After a failure every read returns -1; a size of zero or less reads nothing.
    if (state == nullptr || state->failed || size <= 0) {
        return state != nullptr && state->failed ? -1 : 0;
    }
    // Never reads past the range: with 100 bytes left, a 4096-byte request reads at most 100.
    const uint64_t wanted =
        std::min<uint64_t>(static_cast<uint64_t>(size), state->end - state->offset);
    if (wanted == 0) {
        return 0;
    }
    ssize_t got;
    do {
        got = ::pread(state->fd, out, wanted, static_cast<off_t>(state->offset));
    } while (got < 0 && errno == EINTR);
    // Zero from pread means the file ended inside the range and counts as a failure. A short read
    // is kept, and the next call continues from the new offset.
    if (got <= 0) {
        state->failed = true;
        return -1;
    }
    state->offset += static_cast<uint64_t>(got);
    return static_cast<int>(got);
}

long RangeControl(BIO* bio, int command, long, void*) {
    const RangeState* state = StateOf(bio);
    switch (command) {
        case BIO_CTRL_EOF:
            return state == nullptr || state->offset == state->end ? 1 : 0;
        case BIO_CTRL_FLUSH:
            return 1;
        default:
            return 0;
    }
}

int RangeCreate(BIO* bio) {
    BIO_set_data(bio, nullptr);
    BIO_set_init(bio, 1);
    return 1;
}

int RangeDestroy(BIO* bio) {
    // Frees the state the constructor attached, when the chain is freed.
    delete StateOf(bio);
    BIO_set_data(bio, nullptr);
    return 1;
}

// The method is made once and lives as long as the process.
const BIO_METHOD* RangeMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quarnel file range");
        if (made != nullptr) {
            BIO_meth_set_read(made, RangeRead);
            BIO_meth_set_ctrl(made, RangeControl);
            BIO_meth_set_create(made, RangeCreate);
            BIO_meth_set_destroy(made, RangeDestroy);
        }
        return made;
    }();
    return method;
}

}  // namespace

FileRangeStream::FileRangeStream(int fd, uint64_t offset, uint64_t length) {
    // If the method could not be made, the stream stays without a chain, bio() is nullptr and
    // Failed() is true.
    if (RangeMethod() == nullptr) {
        return;
    }
    source_ = BIO_new(RangeMethod());
    buffer_ = BIO_new(BIO_f_buffer());
    if (source_ == nullptr || buffer_ == nullptr ||
        BIO_set_read_buffer_size(buffer_, kBufferSize) != 1) {
        BIO_free(source_);
        BIO_free(buffer_);
        source_ = buffer_ = nullptr;
        return;
    }
    BIO_set_data(source_, new RangeState{fd, offset, offset + length, false});
    BIO_push(buffer_, source_);
}

FileRangeStream::~FileRangeStream() {
    BIO_free_all(buffer_);
}

bool FileRangeStream::Failed() const {
    return source_ == nullptr || StateOf(source_)->failed;
}

}  // namespace quarnel
