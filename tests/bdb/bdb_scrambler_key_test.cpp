// The scrambler's key: the built-in one, wired as documented, and the
// root-owned override file, read once per process and ignored unless only
// root can have written it.  Runs in the sandbox (the file's path is fixed).
#include "bdb/bdb_support.hpp"

#include <crypt.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kKeyFile[] = VEXO_BDB_KEY_FILE;

struct Key {
    std::string passphrase, salt;
    std::int32_t seed, multiplier, modulus;
};

// The machine as documented for files of this system, written out once more
// on its own: files are readable only by a build that wires it alike.
std::string reference(const Key &key, const std::string &in) {
    crypt_data data{};
    const char *c = crypt_r(key.passphrase.c_str(), key.salt.c_str(), &data);
    unsigned char K[13] = {};
    std::memcpy(K, c, 12);
    std::uint32_t seed = static_cast<std::uint32_t>(key.seed);
    for (unsigned i = 0; i < 13; ++i)
        seed = seed * K[i] + i;
    unsigned char R[256], Rinv[256], F[256] = {};
    for (int i = 0; i < 256; ++i)
        R[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 256; ++i) {
        int k = 255 - i;
        seed = seed * static_cast<std::uint32_t>(key.multiplier) + K[i % 13];
        std::int32_t r = static_cast<std::int32_t>(seed) % key.modulus;
        std::swap(R[k], R[(static_cast<std::uint32_t>(r) & 0xFF) % (k + 1)]);
        if (!F[k]) {
            int j = static_cast<int>((static_cast<std::uint32_t>(r) >> 8) & 0xFF) % k;
            while (F[j])
                j = (j + 1) % k;
            F[k] = static_cast<unsigned char>(j);
            F[j] = static_cast<unsigned char>(k);
        }
    }
    for (int i = 0; i < 256; ++i)
        Rinv[R[i]] = static_cast<unsigned char>(i);
    std::string out(in.size(), '\0');
    for (size_t p = 0; p < in.size(); ++p) {
        unsigned low = p % 256, high = (p / 256) % 256, c8 = static_cast<unsigned char>(in[p]);
        out[p] =
            static_cast<char>(Rinv[(F[(R[(c8 + low) % 256] + high) % 256] - high) % 256] - low);
    }
    return out;
}

const Key kDefault{VEXO_BDB_PASSPHRASE, VEXO_BDB_SALT, VEXO_BDB_SEED, VEXO_BDB_MULTIPLIER,
                   VEXO_BDB_MODULUS};

// Long enough for every path of the scrambler: whole 64-byte chunks and a
// tail, the first 256 bytes and later ones, and the position's high byte
// coming round to 0 again after 64 KiB.
std::string sample() {
    std::string s;
    for (int i = 0; i < 65536 + 700; ++i)
        s += static_cast<char>(i * 7 + 3);
    return s;
}

std::string encode(const std::string &in) {
    std::string out(in.size(), '\0');
    DBT d{const_cast<char *>(in.data()), in.size()};
    size_t n = out.size();
    EXPECT_EQ(VLIBCDBTEncode(&d, out.data(), &n), 0);
    return out;
}

// The sample scrambled by a child process; it reads the key file afresh when
// this process has not scrambled yet.
std::string encode_in_child() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out = encode(sample());
        _exit(write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    return got;
}

void write_key_file(const std::string &text, mode_t mode = 0600, uid_t owner = 0) {
    unlink(kKeyFile);
    vexotest::write_file(kKeyFile, text);
    ASSERT_EQ(chmod(kKeyFile, mode), 0);
    ASSERT_EQ(chown(kKeyFile, owner, 0), 0);
}

TEST(BdbScramblerKey, BuiltInKeyIsWiredAsDocumented) {
    unlink(kKeyFile);
    EXPECT_EQ(encode_in_child(), reference(kDefault, sample()));
}

TEST(BdbScramblerKey, TheOverrideFileChangesTheKey) {
    // The seed is folded with the key text, whose last byte (0) clears it:
    // a key differs by its other values.
    const Key other{"another phrase", "q7", -123456789, 1103515245, 65521};
    write_key_file("# scrambler key\npassphrase=another phrase\nsalt=q7\nseed=-123456789\n"
                   "multiplier=1103515245\nmodulus=65521\n");
    EXPECT_EQ(encode_in_child(), reference(other, sample()));
    // Fields not named keep the built-in values.
    Key partial = kDefault;
    partial.multiplier = 4242;
    write_key_file("multiplier=4242\n");
    EXPECT_EQ(encode_in_child(), reference(partial, sample()));
}

TEST(BdbScramblerKey, AnUntrustedOrMalformedFileIsIgnored) {
    const std::string builtin = reference(kDefault, sample());
    struct Case {
        const char *name, *text;
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {"writable by the group", "multiplier=42\n", 0620, 0},
        {"writable by all", "multiplier=42\n", 0606, 0},
        {"not owned by root", "multiplier=42\n", 0600, 1000},
        {"unknown name", "multiplier=42\npepper=1\n", 0600, 0},
        {"bad salt", "salt=!!\n", 0600, 0},
        {"modulus 0", "modulus=0\n", 0600, 0},
        {"modulus too large", "modulus=65536\n", 0600, 0},
        {"not a number", "multiplier=12x\n", 0600, 0},
        {"no equals sign", "multiplier 42\n", 0600, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_key_file(c.text, c.mode, c.owner);
        EXPECT_EQ(encode_in_child(), builtin);
    }
    // A link to a root-owned file is not followed.
    const std::string target = std::string(kKeyFile) + ".real";
    vexotest::write_file(target, "multiplier=42\n");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    unlink(kKeyFile);
    ASSERT_EQ(symlink(target.c_str(), kKeyFile), 0);
    EXPECT_EQ(encode_in_child(), builtin);
    // Nor is a file with a second name, which may be reached elsewhere.
    unlink(kKeyFile);
    ASSERT_EQ(link(target.c_str(), kKeyFile), 0);
    EXPECT_EQ(encode_in_child(), builtin);
    unlink(kKeyFile);
    unlink(target.c_str());
}

TEST(BdbScramblerKey, IsReadOncePerProcessAndAWrongKeyReadsGarbage) {
    unlink(kKeyFile);
    vexotest::TempDir dir;
    // Written by a process under the built-in key ...
    pid_t pid = fork();
    if (pid == 0) {
        vexotest::Db db(dir.file("k.db"));
        int r = db.set("k", "secret");
        db.close();
        _exit(r == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(status, 0);
    // ... and read by this one under another: no error, the right length,
    // other bytes.
    write_key_file("multiplier=42\n");
    {
        vexotest::Db db(dir.file("k.db"), O_RDONLY);
        std::string v = db.get("k");
        EXPECT_EQ(v.size(), 6u);
        EXPECT_NE(v, "secret");
    }
    Key k42 = kDefault;
    k42.multiplier = 42;
    EXPECT_EQ(encode(sample()), reference(k42, sample()));
    // A changed file is not read again, neither here nor in a child that
    // this process forks: the child keeps the machine it inherits.
    write_key_file("multiplier=43\n");
    EXPECT_EQ(encode(sample()), reference(k42, sample()));
    EXPECT_EQ(encode_in_child(), reference(k42, sample()));
    unlink(kKeyFile);
}

} // namespace
