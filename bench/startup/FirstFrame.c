/* lily_first_frame: starts a program under X and times its start-up.
 *
 * From the moment just before the program is executed it watches two things,
 * every few milliseconds: the program's debug log, for the line that marks
 * the first scene's start, and an area of the screen (the stage), for its
 * first pixel that is not black, which is the first frame on the window.
 * From that frame on it measures, over a fixed window and without touching
 * the screen, the CPU time the program and optionally the X server use
 * (all threads, from the scheduler's per-thread statistics).
 * Then it ends the program (its own process group).
 *
 * usage: lily_first_frame -r X,Y,W,H -l LOG -e ERRFILE [-m LINE] [-c SECONDS]
 *                         [-i MS] [-x XPID] [-v] -- PROGRAM [ARGS...]
 * prints: start-up <ms> first-frame <ms> cpu <s/s> xserver <s/s>
 * (-v: also which pixel made the first frame, on standard error)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void SleepMs(double ms)
{
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - 1000 * (long)(ms / 1000)) * 1e6)};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

/* Nanoseconds on a CPU per thread, from the scheduler's statistics: finer
 * than the 10 ms ticks of /proc/<pid>/stat, which would be coarse over the
 * short intro. */
#define MAX_TASKS 128
typedef struct {
    int count;
    int tid[MAX_TASKS];
    unsigned long long ns[MAX_TASKS];
} CpuSample;

static int SampleCpu(pid_t pid, CpuSample* sample)
{
    char path[320];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* dir = opendir(path);
    sample->count = 0;
    if (!dir) return 0;
    struct dirent* entry;
    while ((entry = readdir(dir)) && sample->count < MAX_TASKS) {
        if (entry->d_name[0] == '.') continue;
        snprintf(path, sizeof path, "/proc/%d/task/%s/schedstat", (int)pid, entry->d_name);
        FILE* f = fopen(path, "r");
        if (!f) continue;
        unsigned long long ns;
        if (fscanf(f, "%llu", &ns) == 1) {
            sample->tid[sample->count] = atoi(entry->d_name);
            sample->ns[sample->count++] = ns;
        }
        fclose(f);
    }
    closedir(dir);
    return 1;
}

/* CPU seconds between two samples. A thread born in between counts whole; one
 * that ended in between is missed (the game starts none during the intro). */
static double CpuBetween(const CpuSample* a, const CpuSample* b)
{
    unsigned long long total = 0;
    for (int i = 0; i < b->count; ++i) {
        unsigned long long before = 0;
        for (int j = 0; j < a->count; ++j)
            if (a->tid[j] == b->tid[i]) before = a->ns[j];
        total += b->ns[i] - before;
    }
    return total / 1e9;
}

/* Whether the file holds the text (the files watched here are a few KB). */
static int FileHolds(const char* path, const char* text)
{
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    static char buffer[1 << 20];
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    fclose(f);
    buffer[n] = 0;
    return strstr(buffer, text) != NULL;
}

/* The screen area the probe reads. Through MIT-SHM the X server copies the
 * area into memory shared with this program; a plain XGetImage would send the
 * 1.9 MB of an 800 x 600 area over the socket at every look, which every 5 ms
 * keeps the X server and this program busy enough to slow the very start-up
 * being measured on a machine of two cores. */
typedef struct {
    Display* display;
    Window root;
    int x, y, w, h;
    XImage* image;
    XShmSegmentInfo shm;
    int useShm;
} Probe;

static void OpenProbe(Probe* p, Display* display, int x, int y, int w, int h)
{
    memset(p, 0, sizeof *p);
    p->display = display;
    p->root = DefaultRootWindow(display);
    p->x = x, p->y = y, p->w = w, p->h = h;
    if (!XShmQueryExtension(display)) return;
    int screen = DefaultScreen(display);
    p->image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                               ZPixmap, NULL, &p->shm, (unsigned)w, (unsigned)h);
    if (!p->image) return;
    p->shm.shmid = shmget(IPC_PRIVATE, (size_t)p->image->bytes_per_line * (size_t)h, IPC_CREAT | 0600);
    if (p->shm.shmid < 0) {
        XDestroyImage(p->image);
        p->image = NULL;
        return;
    }
    p->shm.shmaddr = p->image->data = shmat(p->shm.shmid, NULL, 0);
    p->shm.readOnly = False;
    int attached = p->shm.shmaddr != (char*)-1 && XShmAttach(display, &p->shm);
    XSync(display, False);
    shmctl(p->shm.shmid, IPC_RMID, NULL); /* freed once both sides let go */
    if (!attached) {
        p->image->data = NULL;
        XDestroyImage(p->image);
        p->image = NULL;
        return;
    }
    p->useShm = 1;
}

/* Whether any pixel of the area is not black; the first one found (row by
 * row) is described in seen. */
static int AnyLit(Probe* p, char* seen, size_t size)
{
    XImage* image;
    if (p->useShm) {
        if (!XShmGetImage(p->display, p->root, p->image, p->x, p->y, AllPlanes)) return 0;
        image = p->image;
    } else {
        image = XGetImage(p->display, p->root, p->x, p->y, (unsigned)p->w, (unsigned)p->h, AllPlanes, ZPixmap);
        if (!image) return 0;
    }
    int lit = 0;
    unsigned long colour = image->red_mask | image->green_mask | image->blue_mask;
    for (int row = 0; row < p->h && !lit; ++row) {
        for (int i = 0; i < p->w; ++i) {
            unsigned long pixel = image->bits_per_pixel == 32
                ? ((const unsigned int*)(image->data + row * image->bytes_per_line))[i]
                : XGetPixel(image, i, row);
            if (pixel & colour) {
                snprintf(seen, size, "pixel 0x%06lx at screen (%d, %d)", pixel & colour, p->x + i, p->y + row);
                lit = 1;
                break;
            }
        }
    }
    if (!p->useShm) XDestroyImage(image);
    return lit;
}

static void CloseProbe(Probe* p)
{
    if (!p->useShm) return;
    XShmDetach(p->display, &p->shm);
    XSync(p->display, False);
    shmdt(p->shm.shmaddr);
    p->image->data = NULL;
    XDestroyImage(p->image);
}

static void EndGroup(pid_t pid)
{
    int status;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        SleepMs(20);
    }
    /* SDL turns SIGTERM into a quit request, which a modal box does not hear. */
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
}

static void Usage(void)
{
    fprintf(stderr, "usage: lily_first_frame -r X,Y,W,H -l LOG -e ERRFILE [-m LINE] [-c SECONDS] [-i MS] "
                    "[-x XPID] [-v] -- PROGRAM [ARGS...]\n");
    exit(2);
}

int main(int argc, char** argv)
{
    int x = -1, y = -1, w = 0, h = 0;
    const char* log = NULL;
    const char* errfile = NULL;
    const char* line = "Start of Scene Intro:";
    double window = 2.0, interval = 5;
    pid_t xpid = 0;
    int opt, verbose = 0;
    while ((opt = getopt(argc, argv, "r:l:e:m:c:i:x:v")) != -1) {
        switch (opt) {
        case 'r': if (sscanf(optarg, "%d,%d,%d,%d", &x, &y, &w, &h) != 4) Usage(); break;
        case 'l': log = optarg; break;
        case 'e': errfile = optarg; break;
        case 'm': line = optarg; break;
        case 'c': window = atof(optarg); break;
        case 'i': interval = atof(optarg); break;
        case 'x': xpid = (pid_t)atoi(optarg); break;
        case 'v': verbose = 1; break;
        default: Usage();
        }
    }
    if (optind >= argc || !log || !errfile || w <= 0 || h <= 0 || window <= 0 || interval <= 0) Usage();

    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "lily_first_frame: cannot open the display\n");
        return 1;
    }
    Probe probe;
    OpenProbe(&probe, display, x, y, w, h);
    char seen[96] = "";
    if (AnyLit(&probe, seen, sizeof seen)) {
        fprintf(stderr, "lily_first_frame: the area is not black before the program starts\n");
        return 1;
    }

    double started = Now();
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        setpgid(0, 0);
        int fd = open(errfile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execvp(argv[optind], argv + optind);
        _exit(127);
    }
    setpgid(pid, pid);

    double logged = 0, framed = 0;
    int status;
    while (!logged || !framed) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "lily_first_frame: the program ended during start-up (see %s)\n", errfile);
            return 1;
        }
        if (Now() - started > 60) {
            fprintf(stderr, "lily_first_frame: no %s in 60 s\n", framed ? "log line" : "frame");
            EndGroup(pid);
            return 1;
        }
        /* Each look is timed from its own beginning. */
        double t = Now();
        if (!logged && FileHolds(log, line)) logged = t;
        t = Now();
        if (!framed && AnyLit(&probe, seen, sizeof seen)) framed = t;
        SleepMs(interval);
    }

    /* The CPU window: nothing is asked of the screen meanwhile. */
    CpuSample game0, game1, x0 = {0}, x1 = {0};
    int sampled = SampleCpu(pid, &game0);
    if (xpid) SampleCpu(xpid, &x0);
    double from = Now();
    SleepMs(window * 1000);
    sampled = sampled && SampleCpu(pid, &game1);
    if (xpid) SampleCpu(xpid, &x1);
    double wall = Now() - from;
    int alive = waitpid(pid, &status, WNOHANG) == 0;
    /* A fatal error stops the steps, which would pass for a very light intro. */
    int fatal = FileHolds(errfile, "Application Error");
    EndGroup(pid);
    CloseProbe(&probe);
    XCloseDisplay(display);
    if (!alive || fatal || !sampled) {
        fprintf(stderr, "lily_first_frame: the program %s during the CPU window; the figures mean nothing\n",
                alive ? "stopped at a fatal error" : "ended");
        return 1;
    }
    printf("start-up %.1f ms  first-frame %.1f ms  cpu %.3f s/s", 1000 * (logged - started),
           1000 * (framed - started), CpuBetween(&game0, &game1) / wall);
    if (xpid) printf("  xserver %.3f s/s", CpuBetween(&x0, &x1) / wall);
    printf("\n");
    if (verbose) fprintf(stderr, "first frame: %s\n", seen);
    return 0;
}
