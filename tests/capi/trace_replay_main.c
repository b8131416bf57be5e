/* Runs the C-program traces of several sessions, one after the other; each
 * trace's main is compiled as replay_<session> (REPLAYS lists them). */
#define X(name) int replay_##name(int argc, const char **argv);
REPLAYS
#undef X

int main(int argc, const char **argv)
{
#define X(name)                           \
    if (replay_##name(argc, argv) != 0) { \
        return 1;                         \
    }
    REPLAYS
#undef X
    return 0;
}
