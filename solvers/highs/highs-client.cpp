// The HiGHS program the solver driver starts (build/program/highs), once per solve with
// HiGHS's command line. HiGHS runs as WebAssembly under node, and a node process of its
// own pays its start, the module's load and compile and a cold first solve every time;
// so this launcher hands its command line to a solver server (highs-server.js) that
// keeps the module warm, starting it on first use, and prints what the server's run
// printed, with its exit code. Whatever goes wrong with the server (none can be
// started, it is busy with another solve, stuck, gone, of another uid, or gives a
// malformed answer) the launcher runs highs-cli.js in a node process of its own, as
// it did before the server: the server never makes a solve fail that a fresh process
// would solve. KX_HIGHS_NO_SERVER=1 always takes the fresh process.
//
// Paths of the two scripts come from the build (KX_HIGHS_CLI, KX_HIGHS_SERVER).
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int GreetingMs = 1000;      // an idle server greets at once
constexpr int ServerStartMs = 5000;   // node's start and the module's load
const char Greeting[] = "KXHIGHS 1\n";

volatile sig_atomic_t ServerPid = 0;  // the server solving our request, while it does
const char* SocketToRemove = nullptr;

// A stop of the calculation ends the solve, as it would end a process of our own.
void OnStop(int Signal)
{
    if (ServerPid > 0) {
        kill(pid_t(ServerPid), SIGKILL);
        if (SocketToRemove) unlink(SocketToRemove);
    }
    signal(Signal, SIG_DFL);
    raise(Signal);
}

[[noreturn]] void RunFresh(int argc, char** argv)
{
    std::vector<char*> args{const_cast<char*>("node"), const_cast<char*>(KX_HIGHS_CLI)};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("node", args.data());
    std::fprintf(stderr, "ERROR:   Cannot start node: %s\n", std::strerror(errno));
    _exit(127);
}

int64_t NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

uint64_t Fnv(uint64_t Hash, const void* Data, size_t Size)
{
    const auto* p = static_cast<const unsigned char*>(Data);
    for (size_t i = 0; i < Size; ++i) Hash = (Hash ^ p[i]) * 1099511628211ull;
    return Hash;
}

// The folder of the servers: $XDG_RUNTIME_DIR/kalorimax-highs, else
// /tmp/kalorimax-highs-<uid>; ours and closed to others, or none.
bool ServerFolder(std::string& Folder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        Folder = std::string(runtime) + "/kalorimax-highs";
    else
        Folder = "/tmp/kalorimax-highs-" + std::to_string(geteuid());
    if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    return lstat(Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// The socket's name follows the scripts (their paths and versions): a server of
// another build or of an older wrapper is not asked.
bool SocketName(const std::string& Folder, std::string& Socket)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char* file : {KX_HIGHS_CLI, KX_HIGHS_SERVER}) {
        struct stat st{};
        if (stat(file, &st) != 0) return false;
        hash = Fnv(hash, file, std::strlen(file));
        hash = Fnv(hash, &st.st_mtim, sizeof st.st_mtim);
        hash = Fnv(hash, &st.st_size, sizeof st.st_size);
    }
    char name[40];
    std::snprintf(name, sizeof name, "/highs-%016llx", static_cast<unsigned long long>(hash));
    Socket = Folder + name;
    return Socket.size() + 8 < sizeof(sockaddr_un::sun_path);
}

// 0 connected, else the errno of the attempt.
int Connect(const std::string& Socket, int& Fd)
{
    Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) return errno;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, Socket.c_str(), Socket.size() + 1);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return 0;
    const int error = errno;
    close(Fd);
    Fd = -1;
    return error;
}

// Starts a server in a session of its own, its output to /dev/null (nothing of it may
// hold the driver's pipes open). The server keeps the write end of Alive open while it
// lives and writes nothing: the read end ends when it did (it could not start, its
// folder or module was refused), and the caller waits no longer.
void StartServer(const std::string& Socket, int Alive)
{
    const pid_t pid = fork();
    if (pid != 0) {
        if (pid > 0) waitpid(pid, nullptr, 0);  // the first child ends at once
        return;
    }
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != Alive) close(fd);
    fcntl(Alive, F_SETFD, 0);
    // The second fork leaves no child of ours behind to be reaped.
    if (fork() != 0) _exit(0);
    const std::string folder = Socket.substr(0, Socket.rfind('/'));
    if (chdir(folder.c_str()) != 0) _exit(127);
    char* args[] = {const_cast<char*>("node"), const_cast<char*>(KX_HIGHS_SERVER), const_cast<char*>(Socket.c_str()),
                    nullptr};
    execvp("node", args);
    _exit(127);
}

// Connects to the server just started, while it lives, for at most ServerStartMs.
int ConnectToStarted(const std::string& Socket, int& Fd)
{
    int alive[2];
    if (pipe2(alive, O_CLOEXEC) != 0) return errno;
    StartServer(Socket, alive[1]);
    close(alive[1]);
    int error = ECONNREFUSED;
    const int64_t until = NowMs() + ServerStartMs;
    for (;;) {
        if ((error = Connect(Socket, Fd)) == 0 || NowMs() >= until) break;
        pollfd p{alive[0], POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            // Ended: no server (it writes nothing, so any event is its end); a last
            // look in case another launcher's server came up meanwhile.
            error = Connect(Socket, Fd);
            break;
        }
    }
    close(alive[0]);
    return error;
}

bool ReadSome(int Fd, std::string& Into, int TimeoutMs)
{
    pollfd p{Fd, POLLIN, 0};
    for (;;) {
        const int r = poll(&p, 1, TimeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        break;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(Fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Into.append(buffer, size_t(n));
        return true;
    }
}

bool WriteAll(int Fd, const char* Data, size_t Size)
{
    while (Size > 0) {
        const ssize_t n = write(Fd, Data, Size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Data += n;
        Size -= size_t(n);
    }
    return true;
}

void NetString(std::string& Into, const std::string& Text)
{
    Into += std::to_string(Text.size());
    Into += ':';
    Into += Text;
    Into += ',';
}

// The run through the server; false: run in a process of our own.
bool RunThroughServer(int argc, char** argv, int& ExitCode)
{
    std::string folder, socketPath;
    if (!ServerFolder(folder) || !SocketName(folder, socketPath)) return false;
    // One solve at a time per server: a second one at once goes to a fresh process.
    const int lock = open((socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) return false;

    int fd = -1;
    int error = Connect(socketPath, fd);
    if (error != 0) {
        if (error == ECONNREFUSED) unlink(socketPath.c_str());  // a server that died
        if (ConnectToStarted(socketPath, fd) != 0) return false;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(fd);
        return false;
    }
    std::string reply;
    while (reply.size() < sizeof Greeting - 1 && ReadSome(fd, reply, GreetingMs)) {}
    if (reply.compare(0, std::string::npos, Greeting) != 0) {
        // Stuck or not ours: the next solve starts a server of its own.
        close(fd);
        unlink(socketPath.c_str());
        return false;
    }
    reply.clear();

    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
        close(fd);
        return false;
    }
    std::string request;
    NetString(request, std::to_string(argc - 1));
    NetString(request, cwd);
    for (int i = 1; i < argc; ++i) NetString(request, argv[i]);
    SocketToRemove = socketPath.c_str();
    ServerPid = peer.pid;
    if (!WriteAll(fd, request.data(), request.size())) {
        ServerPid = 0;
        close(fd);
        return false;
    }
    // The solve takes as long as it takes: the driver's time limit ends us, and OnStop
    // the server with us.
    while (ReadSome(fd, reply, -1)) {}
    ServerPid = 0;
    close(fd);

    const size_t eol = reply.find('\n');
    if (eol == std::string::npos || reply.compare(0, 2, "R ") != 0) return false;
    int code = 0;
    unsigned long long outSize = 0, errSize = 0;
    char tail = 0;
    if (std::sscanf(reply.substr(2, eol - 2).c_str(), "%d %llu %llu%c", &code, &outSize, &errSize, &tail) != 3)
        return false;
    if (reply.size() != eol + 1 + outSize + errSize) return false;
    if (!WriteAll(1, reply.data() + eol + 1, outSize) || !WriteAll(2, reply.data() + eol + 1 + outSize, errSize)) {
        ExitCode = 1;
        return true;
    }
    ExitCode = code;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* off = std::getenv("KX_HIGHS_NO_SERVER");
    if (off && off[0] && std::strcmp(off, "0") != 0) RunFresh(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, OnStop);
    int code = 0;
    if (RunThroughServer(argc, argv, code)) return code;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
    RunFresh(argc, argv);
}
