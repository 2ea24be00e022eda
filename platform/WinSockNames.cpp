// The sockets library's look-ups: host names (blocking and on a worker thread), services
// and protocols from the system's tables, and the address and byte-order helpers.
#include "platform/WinSockPosix.h"

#include "platform/WinSock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Messages.h"

namespace win {

namespace {

// Returns SOCKET_ERROR so callers can write "return SetError(...)".
int SetError(int error) {
    WSASetLastError(error);
    return SOCKET_ERROR;
}

// Any other resolver code, a system error included, becomes WSANO_DATA.
int WsaFromResolver(int error) {
    switch (error) {
        case EAI_NONAME: return WSAHOST_NOT_FOUND;
        case EAI_AGAIN: return WSATRY_AGAIN;
        case EAI_FAIL: return WSANO_RECOVERY;
        default: return WSANO_DATA;
    }
}

// Storage for the blocking look-ups' results, per thread as the windowing sockets keep it.
struct HostStorage {
    // addressPointers points into addresses, so it is rebuilt after each change to addresses.
    // noAliases is a one-entry alias list holding only its null end.
    hostent entry{};
    std::string name;
    std::vector<u_long> addresses;
    std::vector<char*> addressPointers;
    char* noAliases = nullptr;
};

struct ServiceStorage {
    servent entry{};
    std::string name;
    std::string protocol;
    char* noAliases = nullptr;
};

struct ProtocolStorage {
    protoent entry{};
    std::string name;
    char* noAliases = nullptr;
};

// Resolves name to its IPv4 addresses (network order); returns a windowing sockets error.
int Resolve(const char* name, std::string& canonical, std::vector<u_long>& addresses) {
    // The stream socket type keeps getaddrinfo from listing each address once per socket type.
    // Repeats can still come back and are dropped below, keeping the first-seen order.
    addrinfo hints{};
    hints.ai_family = posix::kAfInet;
    hints.ai_socktype = posix::kSockStream;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    int status = getaddrinfo(name, nullptr, &hints, &result);
    // On failure result was never allocated, so there is nothing to free.
    if (status != 0) return WsaFromResolver(status);
    // canonical is only written on success, so a failed call leaves the caller's old name in
    // place.
    canonical = result->ai_canonname ? result->ai_canonname : name;
    addresses.clear();
    for (addrinfo* a = result; a; a = a->ai_next) {
        u_long address = reinterpret_cast<posix::SockAddrIn*>(a->ai_addr)->sin_addr.s_addr;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    freeaddrinfo(result);
    return addresses.empty() ? WSANO_DATA : 0;
}

// Lays a host entry out in buffer: the record, the address pointers, an empty alias
// list, the addresses, the name. Returns the length needed; writes only when it fits.
int LayOutHost(const std::string& name, const std::vector<u_long>& addresses, char* buffer,
               int bufferLength) {
    // The pointer block holds one pointer per address, the address list's null end, and the one
    // null of the alias list. With two addresses and the name "host1" on a 64-bit build, this
    // gives 32 + 32 + 8 + 6 = 78 bytes.
    std::size_t pointers = (addresses.size() + 1 + 1) * sizeof(char*);
    std::size_t needed = sizeof(hostent) + pointers + addresses.size() * sizeof(u_long) +
                         name.size() + 1;
    if (needed > static_cast<std::size_t>(bufferLength)) return static_cast<int>(needed);
    // Unlike LayOutService, the record and pointers are written in place, so buffer must be
    // aligned for pointers.
    auto* entry = reinterpret_cast<hostent*>(buffer);
    auto** addressList = reinterpret_cast<char**>(buffer + sizeof(hostent));
    char** aliasList = addressList + addresses.size() + 1;
    char* addressBytes = buffer + sizeof(hostent) + pointers;
    char* nameBytes = addressBytes + addresses.size() * sizeof(u_long);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        std::memcpy(addressBytes + i * sizeof(u_long), &addresses[i], sizeof(u_long));
        addressList[i] = addressBytes + i * sizeof(u_long);
    }
    addressList[addresses.size()] = nullptr;
    aliasList[0] = nullptr;
    std::memcpy(nameBytes, name.c_str(), name.size() + 1);
    entry->h_name = nameBytes;
    entry->h_aliases = aliasList;
    entry->h_addrtype = AF_INET;
    entry->h_length = sizeof(u_long);
    entry->h_addr_list = addressList;
    return static_cast<int>(needed);
}

// An asynchronous look-up. Its mutex orders the worker's write of the caller's buffer
// against a cancel, so a cancelled look-up never touches the buffer again.
struct LookupTask {
    // Guards both flags. done is set once the reply is posted; after that a cancel is refused.
    std::mutex mutex;
    bool cancelled = false;
    bool done = false;
};

struct LookupTable {
    std::mutex mutex;
    // Holds a task from its start until the worker posts or a cancel succeeds, whichever comes
    // first.
    std::unordered_map<HANDLE, std::shared_ptr<LookupTask>> tasks;
    HANDLE nextTask = 1;

    static LookupTable& Instance() {
        static LookupTable& table = *new LookupTable;  // outlives the workers at exit
        return table;
    }
};

}  // namespace

hostent* gethostbyname(const char* name) {
    // The result lives per thread and is overwritten by the next call on the same thread.
    thread_local HostStorage storage;
    if (!name) {
        SetError(WSAEFAULT);
        return nullptr;
    }
    int error = Resolve(name, storage.name, storage.addresses);
    if (error) {
        SetError(error);
        return nullptr;
    }
    storage.addressPointers.clear();
    for (u_long& a : storage.addresses) storage.addressPointers.push_back(reinterpret_cast<char*>(&a));
    storage.addressPointers.push_back(nullptr);
    storage.entry.h_name = storage.name.data();
    storage.entry.h_aliases = &storage.noAliases;
    storage.entry.h_addrtype = AF_INET;
    storage.entry.h_length = sizeof(u_long);
    storage.entry.h_addr_list = storage.addressPointers.data();
    return &storage.entry;
}

servent* getservbyname(const char* name, const char* protocol) {
    thread_local ServiceStorage storage;
    if (!name) {
        SetError(WSAEFAULT);
        return nullptr;
    }
    ::servent result{};
    ::servent* found = nullptr;
    char buffer[kLookupEntryBufferSize];
    // An empty protocol is treated like a null one, so a service of any protocol matches.
    const char* proto = protocol && *protocol ? protocol : nullptr;
    // A name that is not found (found stays null) and a buffer too small for the entry both end as
    // WSANO_DATA.
    if (getservbyname_r(name, proto, &result, buffer, sizeof buffer, &found) != 0 || !found) {
        SetError(WSANO_DATA);
        return nullptr;
    }
    storage.name = found->s_name;
    // A null protocol becomes "", so s_proto is never null; LayOutService's strlen depends on
    // that.
    storage.protocol = found->s_proto ? found->s_proto : "";
    storage.entry.s_name = storage.name.data();
    storage.entry.s_aliases = &storage.noAliases;
    // The port stays in network order, as the system returned it.
    storage.entry.s_port = static_cast<short>(found->s_port);
    storage.entry.s_proto = storage.protocol.data();
    return &storage.entry;
}

protoent* getprotobyname(const char* name) {
    thread_local ProtocolStorage storage;
    if (!name) {
        SetError(WSAEFAULT);
        return nullptr;
    }
    ::protoent result{};
    ::protoent* found = nullptr;
    char buffer[kLookupEntryBufferSize];
    if (getprotobyname_r(name, &result, buffer, sizeof buffer, &found) != 0 || !found) {
        SetError(WSANO_DATA);
        return nullptr;
    }
    storage.name = found->p_name;
    storage.entry.p_name = storage.name.data();
    storage.entry.p_aliases = &storage.noAliases;
    storage.entry.p_proto = static_cast<short>(found->p_proto);
    return &storage.entry;
}

HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buffer,
                             int bufferLength) {
    if (WSAStartupCount() <= 0) {
        SetError(WSANOTINITIALISED);
        return 0;
    }
    if (!name || !buffer || bufferLength <= 0) {
        SetError(WSAEFAULT);
        return 0;
    }
    LookupTable& table = LookupTable::Instance();
    // Shared between the table and the worker, so the task outlives its erase by either side.
    auto task = std::make_shared<LookupTask>();
    HANDLE handle;
    {
        // The task is registered before the thread starts, so a cancel made right after return
        // finds it, and the worker's erase can never come before the insert.
        std::lock_guard<std::mutex> lock(table.mutex);
        handle = table.nextTask++;
        table.tasks[handle] = task;
    }
    // The name is copied, but buffer is kept only as a pointer: the caller must keep it alive
    // until the reply arrives or a cancel succeeds.
    std::thread([task, handle, window, message, host = std::string(name), buffer, bufferLength] {
        std::string canonical;
        std::vector<u_long> addresses;
        int error = Resolve(host.c_str(), canonical, addresses);
        // Resolving happens without the lock, so a cancel never waits on the network. The lock
        // then spans the buffer write and the post, so a cancel either stops both or finds done
        // set.
        std::lock_guard<std::mutex> lock(task->mutex);
        if (task->cancelled) return;
        int needed = 0;
        if (!error) {
            needed = LayOutHost(canonical, addresses, buffer, bufferLength);
            if (needed > bufferLength) error = WSAENOBUFS;
        }
        task->done = true;
        PostMessage(window, message, handle,
                    WSAMAKEASYNCREPLY(static_cast<WORD>(std::min(needed, 0xFFFF)),
                                      static_cast<WORD>(error)));
        LookupTable& table = LookupTable::Instance();
        // The task lock is still held here. Cancel takes the locks in the same order (task, then
        // table), so the two cannot deadlock.
        std::lock_guard<std::mutex> tableLock(table.mutex);
        table.tasks.erase(handle);
    }).detach();
    return handle;
}

int WSACancelAsyncRequest(HANDLE taskHandle) {
    LookupTable& table = LookupTable::Instance();
    std::shared_ptr<LookupTask> task;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.tasks.find(taskHandle);
        // Finished, already-cancelled and unknown handles all give WSAEINVAL, as do the service
        // look-up handles, which are never put in this table.
        if (it == table.tasks.end()) return SetError(WSAEINVAL);
        task = it->second;
    }
    std::lock_guard<std::mutex> lock(task->mutex);
    // The reply has already been posted and the buffer filled.
    if (task->done) return SetError(WSAEALREADY);
    task->cancelled = true;
    std::lock_guard<std::mutex> tableLock(table.mutex);
    table.tasks.erase(taskHandle);
    return 0;
}

u_long inet_addr(const char* text) {
    if (!text) return INADDR_NONE;
    ::in_addr_t address = ::inet_addr(text);
    return static_cast<u_long>(address);
}

char* inet_ntoa(in_addr address) {
    thread_local char text[16];
    const auto* b = reinterpret_cast<const unsigned char*>(&address.s_addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
u_short htons(u_short value) { return __builtin_bswap16(value); }
u_long htonl(u_long value) { return __builtin_bswap32(value); }
#else
u_short htons(u_short value) { return value; }
u_long htonl(u_long value) { return value; }
#endif
// A byte swap is its own inverse, so converting back is the same operation.
u_short ntohs(u_short value) { return htons(value); }
u_long ntohl(u_long value) { return htonl(value); }

}  // namespace win
