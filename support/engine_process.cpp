/*
 * Runs the engine as a child process with its three standard streams on pipes, and talks to it
 * line by line under time limits. engine_start fills the EngineProcess that the other calls share.
 * Output gathers in out_buffer, from which engine_read_line cuts lines, while standard error is
 * drained into err_text along the way. A descriptor or pid of -1 means closed or already reaped,
 * which lets the closing calls be repeated. End with engine_stop, also after engine_wait, because
 * engine_wait leaves pipes open.
 */
#include "support/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef VORN_BINARY
#define VORN_BINARY "build/vorn"
#endif

// Read at each engine_start, so a change affects later starts only. Just the pointer is kept: the
// text it points to must stay alive.
const char* engine_binary = VORN_BINARY;

// The monotonic clock keeps deadlines right when the system time is changed.
static long long now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool engine_start(EngineProcess* engine, const std::vector<std::string>& args, const std::string& workdir) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return false;
    // Writing to an engine that has exited now fails with an error, which engine_send_raw returns
    // as false, instead of killing this process. The setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
    int pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The originals must go once they are duplicated: if the child kept the write end of its
        // own input, it would never see end of file there.
        close(in_pipe[0]), close(in_pipe[1]);
        close(out_pipe[0]), close(out_pipe[1]);
        close(err_pipe[0]), close(err_pipe[1]);
        // _exit skips the exit handlers and buffered output copied from the parent. engine_wait
        // reports 126 for a failed directory change and 127 for a failed exec.
        if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(engine_binary));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(engine_binary, argv.data());
        _exit(127);
    }
    // The parent gives up the child's ends. With its own copy of the output's write end open,
    // reading would never reach end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    engine->pid = pid;
    engine->to_engine = in_pipe[1];
    engine->from_engine = out_pipe[0];
    engine->err_engine = err_pipe[0];
    // Lets drain_stderr take what is there and return instead of waiting for more.
    fcntl(engine->err_engine, F_SETFL, O_NONBLOCK);
    return true;
}

static void drain_stderr(EngineProcess* engine) {
    if (engine->err_engine < 0) return;
    char buffer[4096];
    while (true) {
        ssize_t n = read(engine->err_engine, buffer, sizeof buffer);
        if (n > 0) {
            engine->err_text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // Zero is end of file, so the pipe is closed for good. A negative result, such as nothing
        // to read at the moment, leaves it open for the next call.
        if (n == 0) {
            close(engine->err_engine);
            engine->err_engine = -1;
        }
        break;
    }
}

bool engine_send_raw(EngineProcess* engine, const std::string& bytes) {
    if (engine->to_engine < 0) return false;
    size_t done = 0;
    // A pipe may take only part of the data: if 4 of 10 bytes are written, the next round starts
    // at byte 4.
    while (done < bytes.size()) {
        ssize_t n = write(engine->to_engine, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool engine_send(EngineProcess* engine, const std::string& line) {
    return engine_send_raw(engine, line + "\n");
}

bool engine_read_line(EngineProcess* engine, std::string* line, int timeout_ms) {
    long long deadline = now_ms() + timeout_ms;
    while (true) {
        // Buffered lines are served before the deadline is looked at, so a timeout of 0 still
        // returns lines already received.
        size_t newline = engine->out_buffer.find('\n');
        if (newline != std::string::npos) {
            *line = engine->out_buffer.substr(0, newline);
            engine->out_buffer.erase(0, newline + 1);
            engine->transcript.push_back(*line);
            return true;
        }
        if (engine->from_engine < 0) return false;
        long long left = deadline - now_ms();
        if (left <= 0) return false;
        struct pollfd fd = {engine->from_engine, POLLIN, 0};
        int ready = poll(&fd, 1, static_cast<int>(left));
        // Emptied on each round, so that an engine writing many errors does not block on a full
        // pipe while its output is awaited.
        drain_stderr(engine);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[65536];
        ssize_t n = read(engine->from_engine, buffer, sizeof buffer);
        if (n <= 0) {
            close(engine->from_engine);
            engine->from_engine = -1;
            // At end of output a last line without a newline is still handed out; the next call
            // returns false.
            if (!engine->out_buffer.empty()) {
                *line = engine->out_buffer;
                engine->out_buffer.clear();
                engine->transcript.push_back(*line);
                return true;
            }
            return false;
        }
        engine->out_buffer.append(buffer, static_cast<size_t>(n));
    }
}

namespace {

// Lines read until one starts with the prefix (never, when prefix is null)
// or the time is up; *found tells which.
std::vector<std::string> read_lines(EngineProcess* engine, const std::string* prefix, int timeout_ms,
                                    bool* found) {
    std::vector<std::string> lines;
    long long deadline = now_ms() + timeout_ms;
    *found = false;
    std::string line;
    while (true) {
        // One deadline covers the whole read: each line gets only the time that is left, so a
        // steady stream of lines cannot extend it.
        long long left = deadline - now_ms();
        if (left <= 0 || !engine_read_line(engine, &line, static_cast<int>(left))) break;
        lines.push_back(line);
        if (prefix != nullptr && line.compare(0, prefix->size(), *prefix) == 0) {
            *found = true;
            break;
        }
    }
    return lines;
}

}  // namespace

std::vector<std::string> engine_read_until(EngineProcess* engine, const std::string& prefix, int timeout_ms,
                                           bool* found) {
    return read_lines(engine, &prefix, timeout_ms, found);
}

std::vector<std::string> engine_read_for(EngineProcess* engine, int timeout_ms) {
    bool found = false;
    return read_lines(engine, nullptr, timeout_ms, &found);
}

void engine_close_input(EngineProcess* engine) {
    if (engine->to_engine >= 0) close(engine->to_engine);
    engine->to_engine = -1;
}

int engine_wait(EngineProcess* engine, int timeout_ms) {
    if (engine->pid < 0) return -1;
    long long deadline = now_ms() + timeout_ms;
    int status = 0;
    while (true) {
        // Keep reading so that a chatty engine never blocks on a full pipe.
        if (engine->from_engine >= 0) {
            char buffer[65536];
            struct pollfd fd = {engine->from_engine, POLLIN, 0};
            // The wait of at most 10 ms also paces the loop, so the exit and deadline checks below
            // run regularly. Once the output is closed, the short sleep does this instead.
            if (poll(&fd, 1, 10) > 0) {
                ssize_t n = read(engine->from_engine, buffer, sizeof buffer);
                if (n > 0)
                    engine->out_buffer.append(buffer, static_cast<size_t>(n));
                else {
                    close(engine->from_engine);
                    engine->from_engine = -1;
                }
            }
        } else {
            usleep(2000);
        }
        drain_stderr(engine);
        int r = waitpid(engine->pid, &status, WNOHANG);
        if (r == engine->pid) break;
        if (now_ms() >= deadline) {
            kill(engine->pid, SIGKILL);
            // Reaps the killed child, so that no zombie remains.
            waitpid(engine->pid, &status, 0);
            engine->pid = -1;
            return -1;
        }
    }
    // The child has been reaped and its pid may be reused, so engine_stop must not signal it.
    engine->pid = -1;
    // Collect whatever is left on standard error.
    if (engine->err_engine >= 0) {
        // Back to blocking reads, so the loop runs to end of file rather than stopping at a
        // momentary gap.
        fcntl(engine->err_engine, F_SETFL, 0);
        char buffer[4096];
        ssize_t n;
        while ((n = read(engine->err_engine, buffer, sizeof buffer)) > 0)
            engine->err_text.append(buffer, static_cast<size_t>(n));
        close(engine->err_engine);
        engine->err_engine = -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention: a child ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The reference is to err_text itself, so its contents grow with later calls and it lives no
// longer than the engine object.
const std::string& engine_stderr(EngineProcess* engine) {
    drain_stderr(engine);
    return engine->err_text;
}

void engine_stop(EngineProcess* engine) {
    if (engine->pid > 0) {
        kill(engine->pid, SIGKILL);
        int status;
        waitpid(engine->pid, &status, 0);
        engine->pid = -1;
    }
    engine_close_input(engine);
    if (engine->from_engine >= 0) close(engine->from_engine);
    if (engine->err_engine >= 0) close(engine->err_engine);
    engine->from_engine = engine->err_engine = -1;
}

std::vector<std::string> engine_run(const std::string& input, const std::vector<std::string>& args,
                                    int* status, std::string* err, int timeout_ms,
                                    const std::string& workdir) {
    EngineProcess engine;
    std::vector<std::string> lines;
    if (!engine_start(&engine, args, workdir)) {
        *status = -1;
        return lines;
    }
    engine_send_raw(&engine, input);
    // End of file on its input tells the engine that no more commands will come; it must happen
    // before the wait.
    engine_close_input(&engine);
    *status = engine_wait(&engine, timeout_ms);
    std::string line;
    while (engine_read_line(&engine, &line, 0)) lines.push_back(line);
    if (err != nullptr) *err = engine.err_text;
    engine_stop(&engine);
    return lines;
}
