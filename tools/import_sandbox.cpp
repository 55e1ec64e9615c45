// The reader's child process and the tool's side of their socket. The child keeps only the
// socket and /dev/null as descriptors, gets its limits, and loads a seccomp filter that allows
// the calls a reader needs on memory and on descriptors it already has: every call that names a
// path (open, openat, openat2, creat, exec, ...) fails with EACCES, so the only way to a file is
// to ask the tool, which applies the folder rule. The tool reads every frame through TFrameReader,
// bounded, against a wall-clock deadline.
#include "import_sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

/// Room in the address space beyond the memory limit: the program's code, libraries, stacks.
constexpr uint64_t AddressSlackMiB = 512;
/// The child's end of the socket.
constexpr int ChildSocket = 3;

int64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Limit(int Resource, uint64_t Soft, uint64_t Hard) {
    rlimit r{rlim_t(Soft), rlim_t(Hard)};
    ::setrlimit(Resource, &r);
}

/// The calls a reader makes once it runs: memory, its own descriptors, time, signals to itself
/// (abort), and its end. Anything else fails with EACCES.
bool Confine() {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EACCES));
    if (!filter) return false;
    const int allowed[] = {
        SCMP_SYS(read),         SCMP_SYS(write),       SCMP_SYS(readv),         SCMP_SYS(writev),
        SCMP_SYS(recvfrom),     SCMP_SYS(sendto),      SCMP_SYS(recvmsg),       SCMP_SYS(sendmsg),
        SCMP_SYS(close),        SCMP_SYS(fstat),       SCMP_SYS(lseek),         SCMP_SYS(poll),
        SCMP_SYS(ppoll),        SCMP_SYS(mmap),        SCMP_SYS(munmap),        SCMP_SYS(mremap),
        SCMP_SYS(mprotect),     SCMP_SYS(madvise),     SCMP_SYS(brk),           SCMP_SYS(futex),
        SCMP_SYS(getpid),       SCMP_SYS(gettid),      SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),
        SCMP_SYS(gettimeofday), SCMP_SYS(getrandom),   SCMP_SYS(rt_sigaction),  SCMP_SYS(rt_sigprocmask),
        SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(sched_yield),   SCMP_SYS(getrlimit),
        SCMP_SYS(prlimit64),    SCMP_SYS(exit),        SCMP_SYS(exit_group)};
    bool ok = true;
    for (int call : allowed)
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    // The sanitizers' runtime tests whether memory can be read by writing it into a pipe of its own.
    if (Sanitized) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(pipe2), 0) == 0;
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(pipe), 0) == 0;
    }
    // glibc's fstat is newfstatat with AT_EMPTY_PATH. A name given with that flag still resolves,
    // so the status of a file (its size and times) may be learnt this way, never one of its bytes.
    auto argument = [](unsigned Index, scmp_compare Op, scmp_datum_t A, scmp_datum_t B) {
        scmp_arg_cmp c{};
        c.arg = Index, c.op = Op, c.datum_a = A, c.datum_b = B;
        return c;
    };
    const scmp_arg_cmp emptyPath = argument(3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH);
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1, &emptyPath) == 0;
    // abort() signals the process itself, and only that.
    const scmp_arg_cmp self = argument(0, SCMP_CMP_EQ, scmp_datum_t(::getpid()), 0);
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, &self) == 0;
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, &self) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

[[noreturn]] void RunChild(int Socket, const TReaderLimits& Limits, const std::function<int(int)>& Reader) {
    if (Socket != ChildSocket) {
        ::dup2(Socket, ChildSocket);
        ::close(Socket);
    }
    ::fcntl(ChildSocket, F_SETFD, 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) ::_exit(120);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    if (null > ChildSocket) ::close(null);
    ::syscall(SYS_close_range, ChildSocket + 1, ~0u, 0);
    for (int fd = ChildSocket + 1; fd < 1024; ++fd)
        ::close(fd);

    Limit(RLIMIT_CORE, 0, 0);
    Limit(RLIMIT_FSIZE, 0, 0);
    const uint64_t files = ChildSocket + 1 + (Sanitized ? 2 : 0);
    Limit(RLIMIT_NOFILE, files, files);
    Limit(RLIMIT_CPU, Limits.TimeSeconds, uint64_t(Limits.TimeSeconds) + 1);
    // The sanitizers reserve terabytes of address space for their shadow memory; there the
    // budget of operator new alone bounds the reader.
    if (!Sanitized) {
        const uint64_t bytes = (uint64_t(Limits.MemoryMiB) + AddressSlackMiB) << 20;
        Limit(RLIMIT_AS, bytes, bytes);
    }
    SetReaderMemoryBudget(uint64_t(Limits.MemoryMiB) << 20);
    if (!Confine()) ::_exit(121);
    ::_exit(Reader(ChildSocket));
}

/// Writes all of Bytes before Deadline; false when the child has gone or the time is up.
bool WriteAll(int Fd, const TWireBytes& Bytes, int64_t Deadline) {
    size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::send(Fd, Bytes.data() + done, Bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        const int64_t left = Deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{Fd, POLLOUT, 0};
        ::poll(&p, 1, int(std::min<int64_t>(left, 1000)));
    }
    return true;
}

bool ReadAll(int Fd, void* Out, size_t Size) {
    auto* p = static_cast<uint8_t*>(Out);
    while (Size) {
        const ssize_t n = ::read(Fd, p, Size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, Size -= size_t(n);
    }
    return true;
}

} // namespace

TReaderOutcome RunReader(const TReaderLimits& Limits, const TModelFolder& Folder,
                         const std::function<int(int Socket)>& Reader) {
    TReaderOutcome outcome;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        outcome.End = TReaderOutcome::TEnd::Malformed;
        outcome.Line = "no socket for it";
        return outcome;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        RunChild(pair[1], Limits, Reader);
    }
    ::close(pair[1]);
    const int socket = pair[0];
    if (child < 0) {
        ::close(socket);
        outcome.End = TReaderOutcome::TEnd::Malformed;
        outcome.Line = "it could not be started";
        return outcome;
    }

    const int64_t deadline = NowMs() + int64_t(Limits.TimeSeconds) * 3000;
    TFrameReader frames(uint64_t(Limits.OutputMiB) << 20);
    bool timedOut = false, malformed = false, gotModel = false, gotRefusal = false;
    std::string fileRefusal;
    uint64_t served = 0;
    uint8_t buffer[65536];
    for (bool open = true; open;) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<int64_t>(left, 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(socket, buffer, sizeof(buffer));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        frames.Append(buffer, size_t(n));
        TFrameKind kind;
        TWireBytes payload;
        std::string why;
        for (;;) {
            const TFrameReader::TResult r = frames.Next(kind, payload, why);
            if (r == TFrameReader::TResult::More) break;
            if (r == TFrameReader::TResult::Malformed || gotModel || gotRefusal) {
                malformed = true;
                outcome.Line = why.empty() ? "it wrote after its result" : why;
                open = false;
                break;
            }
            if (kind == TFrameKind::Open) {
                const std::string name(payload.begin(), payload.end());
                TWireBytes bytes;
                const uint64_t allowance =
                    std::min<uint64_t>(import_limits::MaxInputBytes, import_limits::MaxNamedBytes - served);
                const TFolderVerdict verdict = Folder.Read(name, allowance, bytes);
                served += bytes.size();
                if (verdict != TFolderVerdict::Read && verdict != TFolderVerdict::Missing &&
                    fileRefusal.empty())
                    fileRefusal = name + " " + VerdictText(verdict, allowance);
                if (!WriteAll(socket, EncodeOpenReply(verdict == TFolderVerdict::Read, bytes), deadline)) {
                    open = false;
                    break;
                }
            } else if (kind == TFrameKind::Model) {
                gotModel = true;
                outcome.Model = std::move(payload);
            } else {
                gotRefusal = true;
                outcome.Line.assign(payload.begin(), payload.end());
            }
        }
    }
    if (timedOut || malformed) ::kill(child, SIGKILL);
    ::close(socket);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {}
    outcome.PeakKiB = usage.ru_maxrss;

    using TEnd = TReaderOutcome::TEnd;
    if (!fileRefusal.empty()) {
        outcome.End = TEnd::FileRefused;
        outcome.Line = fileRefusal;
    } else if (timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        outcome.End = TEnd::OutOfTime;
    } else if (malformed) {
        outcome.End = TEnd::Malformed;
    } else if (WIFSIGNALED(status)) {
        outcome.End = TEnd::Crashed;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == ReaderOutOfMemory) {
        outcome.End = TEnd::OutOfMemory;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && gotModel) {
        outcome.End = TEnd::Model;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && gotRefusal) {
        outcome.End = TEnd::Refused;
    } else if (WIFEXITED(status) && (WEXITSTATUS(status) == 120 || WEXITSTATUS(status) == 121)) {
        outcome.End = TEnd::Malformed;
        outcome.Line = "its process could not be confined";
    } else {
        outcome.End = frames.Pending() ? TEnd::Malformed : TEnd::Crashed;
        if (frames.Pending()) outcome.Line = "its result ends early";
    }
    if (outcome.End != TEnd::Model) outcome.Model.clear();
    return outcome;
}

bool SendFrame(int Socket, TFrameKind Kind, const TWireBytes& Payload) {
    // The frame's head, then the payload where it lies: a model is not copied to be sent.
    const TWireBytes head = FrameHeader(Kind, Payload.size());
    for (const TWireBytes* part : {&head, &Payload}) {
        const uint8_t* bytes = part->data();
        const size_t count = part->size();
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::write(Socket, bytes + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
    }
    return true;
}

bool AskForFile(int Socket, const std::string& Name, TWireBytes& Bytes) {
    Bytes.clear();
    if (Name.size() > import_limits::MaxReferenceBytes) return false;
    if (!SendFrame(Socket, TFrameKind::Open, TWireBytes(Name.begin(), Name.end()))) return false;
    uint8_t head[5];
    if (!ReadAll(Socket, head, sizeof(head))) return false;
    const uint32_t size =
        uint32_t(head[1]) | uint32_t(head[2]) << 8 | uint32_t(head[3]) << 16 | uint32_t(head[4]) << 24;
    if (head[0] != 1 || size > import_limits::MaxInputBytes) return false;
    Bytes.resize(size);
    return ReadAll(Socket, Bytes.data(), size);
}
