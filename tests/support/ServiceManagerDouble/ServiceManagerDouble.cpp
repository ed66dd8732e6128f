// A stand-in for the service manager in tests of the program that starts and stops it. Started without
// arguments it notes "start" in "calls.log" beside itself and stays up until a "/d" comes (a minute at most);
// started with "/d" it notes "stop" and asks the running one to end. Any other argument is noted as it is.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Note(const fs::path &log, const std::string &line)
{
    std::ofstream(log, std::ios::app) << line << '\n' << std::flush;
}

} // namespace

int main(int argc, char **argv)
{
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path log = folder / "calls.log";
    const fs::path stopFlag = folder / "stop.flag";
    const fs::path pidFile = folder / "running.pid";
    const std::string arg = argc > 1 ? argv[1] : "";
    if (arg == "/d") {
        Note(log, "stop");
        std::ofstream(stopFlag) << "stop\n";
        return 0;
    }
    if (!arg.empty()) {
        Note(log, arg);
        return 0;
    }
    std::ofstream(pidFile) << ::getpid() << '\n' << std::flush;
    Note(log, "start");
    // The "/d" of the program may come before this copy is up: the flag waits for it and is taken once seen.
    for (int i = 0; i < 1200; ++i) {
        std::error_code ec;
        if (fs::exists(stopFlag, ec)) {
            fs::remove(stopFlag, ec);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::error_code ec;
    fs::remove(pidFile, ec);
    return 0;
}
