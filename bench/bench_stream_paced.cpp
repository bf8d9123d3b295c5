// links: xingyu_ai_chat_views
// CPU per event of an answer that comes at a service's pace, over loopback: a service in a thread
// of its own writes one event per write, a gap apart, and the process's CPU time (all its threads:
// the main one, Qt's network thread) less the service thread's own is the client's.
//
// BM_PacedClient: the app's path: ChatStreamConnection reading the reply into ChatStreamRequest,
// the controller (AiChatBloc) and the window's list model with its row's role reads.
// BM_PacedReader: the floor: a blocking socket read into the plain reader.
// Arguments: characters per event, microseconds between events. cpu_us_per_event is the median
// over the repetitions' runs of the client's CPU time per event.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QCoroTask>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "ai_chat/repository/impl/chat_stream_connection.h"

#include "stream_bench_kit.h"

using namespace stream_bench;

namespace {

constexpr int kEvents = 400;

double processCpuNs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval &t) { return double(t.tv_sec) * 1e9 + double(t.tv_usec) * 1e3; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// One chunked event-stream answer to one request, in a thread of its own.
class PacedService {
public:
    PacedService(int charsPerEvent, std::chrono::microseconds gap) : _gap(gap) {
        for (int i = 0; i < kEvents; ++i) _events.append(event(piece(i, charsPerEvent)));
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(_listener, 4) != 0)
            qFatal("the paced service cannot listen");
        ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~PacedService() {
        if (_thread.joinable()) _thread.join();
        ::close(_listener);
    }

    int port() const { return _port; }
    void serveOne() {
        if (_thread.joinable()) _thread.join();
        _thread = std::thread([this] { answer(); });
    }
    // The service thread's CPU for the answer; waits for it to end.
    double finish() {
        if (_thread.joinable()) _thread.join();
        return _cpuNs.load();
    }

private:
    void answer() {
        const double start = threadCpuNs();
        const int fd = ::accept(_listener, nullptr, nullptr);
        readRequest(fd);
        static constexpr std::string_view kHead =
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
            "Connection: close\r\n\r\n";
        writeAll(fd, kHead.data(), kHead.size());
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (const QByteArray &e : _events) {
            const QByteArray chunk = QByteArray::number(e.size(), 16) + "\r\n" + e + "\r\n";
            if (!writeAll(fd, chunk.constData(), size_t(chunk.size()))) break;
            next.tv_nsec += long(std::chrono::nanoseconds(_gap).count());
            while (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        writeAll(fd, "0\r\n\r\n", 5);
        ::close(fd);
        _cpuNs = threadCpuNs() - start;
    }
    // The head and a body of Content-Length bytes.
    static void readRequest(int fd) {
        std::string in;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t want = 0;
        while (true) {
            if (headEnd != std::string::npos && in.size() >= headEnd + 4 + want) return;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return;
            in.append(buffer, size_t(n));
            if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = in.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd) want = std::stoul(in.substr(at + 16));
            }
        }
    }

    QList<QByteArray> _events;
    std::chrono::microseconds _gap;
    int _listener = -1;
    int _port = 0;
    std::thread _thread;
    std::atomic<double> _cpuNs{0};
};

const QByteArray kBody = R"({"model":"m","stream":true,"messages":[{"role":"user","content":"hi"}]})";

void clientRun(PacedService &service) {
    AiChatBloc bloc(benchServices(), nullptr);
    bloc.askSystem(QStringLiteral("hi"));
    RowObserver observer;
    observer.attach(bloc);
    ChatStreamConnection connection;
    ChatStreamRequest request = requestFor(bloc);
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(service.port()) + "/v1/chat/completions";
    QCoro::waitFor(connection.stream(connection.open(), url, QStringLiteral("sk-bench"), kBody, &request,
                                     QStringLiteral("bench")));
    if (request.finalText().isEmpty()) qFatal("the paced answer did not arrive");
    benchmark::DoNotOptimize(observer.rows);
}

void readerRun(PacedService &service) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(service.port()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) qFatal("no paced service");
    const QByteArray request =
        "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(kBody.size()) +
        "\r\n\r\n" + kBody;
    writeAll(fd, request.constData(), size_t(request.size()));
    MinimalReader reader;
    char buffer[16384];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) reader.feed(buffer, size_t(n));
    ::close(fd);
    benchmark::DoNotOptimize(reader.text.size());
}

template <typename Run>
void paced(benchmark::State &state, Run run) {
    PacedService service(int(state.range(0)), std::chrono::microseconds(state.range(1)));
    QList<double> perEvent;
    for (auto _ : state) {
        service.serveOne();
        const double start = processCpuNs();
        run(service);
        const double serviceNs = service.finish();
        perEvent.append((processCpuNs() - start - serviceNs) / kEvents / 1e3);
    }
    std::sort(perEvent.begin(), perEvent.end());
    state.counters["cpu_us_per_event"] = perEvent.at(perEvent.size() / 2);
}

void BM_PacedClient(benchmark::State &state) {
    paced(state, clientRun);
}
void BM_PacedReader(benchmark::State &state) {
    paced(state, readerRun);
}
const std::vector<std::vector<int64_t>> kPaces{{4, 32}, {1000, 4000}};
BENCHMARK(BM_PacedClient)->ArgsProduct(kPaces)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedReader)->ArgsProduct(kPaces)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("xingyu.*.debug=false\nxingyu.*.warning=false\nxingyu.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
