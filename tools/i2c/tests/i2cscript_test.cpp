// The I2C controller's scripts: scanner, token table, state lists, runs on a
// scripted bus and on the simulated pod's I2C slave, script file text.
#include "i2cscript.h"

#include "podsim/i2c_slave.h"
#include "podsim/sim.h"

#include <quelbpod/quelbpod.h>

#include <gtest/gtest.h>

using namespace quelb::tools::i2c;

namespace {

// Collects the scanner's tokens in order. It stops when AtEnd is true or when NextScriptToken
// gives an empty string, which is the case when only text with no closing ">" is left, as the
// scanner cases below expect.
std::vector<std::string> tokensOf(const std::string &script)
{
    ScriptScanner scanner(script);
    std::vector<std::string> tokens;
    while (!scanner.AtEnd()) {
        std::string token = scanner.NextScriptToken();
        if (token.empty())
            break;
        tokens.push_back(token);
    }
    return tokens;
}

// The byte a mode-3 state list writes, read as a slave would: SDA at each
// SCL rise; SDA must move only while SCL is low.
int byteOnTheWire(const std::vector<uint8_t> &states)
{
    // Bit 0 of each state is SCL and bit 1 is SDA. previous starts at 0, so a first state with SCL
    // high already counts as a rise. For example, the states 0,1,0 clock one 0 bit and 2,3,2 clock
    // one 1 bit.
    int value = 0, bits = 0;
    uint8_t previous = 0;
    for (uint8_t s : states) {
        // SDA moving while SCL stays high is a START or STOP condition, never a data bit, so the
        // list is rejected.
        if ((previous & 1) && (s & 1) && (previous & 2) != (s & 2))
            return -1;
        if (!(previous & 1) && (s & 1)) {
            value = value << 1 | (s & 2 ? 1 : 0);
            ++bits;
        }
        previous = s;
    }
    // A ninth rise or a list that ends with either line high gives -1. A match therefore also
    // proves that the list leaves both SCL and SDA low.
    return bits == 8 && previous == 0 ? value : -1;
}

// Records the calls; answers samples from a queue (SDA high when empty) and
// fails the call numbered `failAt`.
class ScriptedBus : public Bus {
public:
    // failAt counts calls from 1, so the default of 0 never fails a call. The failed call is still
    // recorded.
    bool SetSignals(uint8_t mode, const std::vector<uint8_t> &states) override
    {
        calls.push_back({false, mode, states, 0});
        return static_cast<int>(calls.size()) != failAt;
    }
    bool GetSignals(uint8_t mode, uint8_t &sample) override
    {
        calls.push_back({true, mode, {}, 0});
        // A failed read leaves sample untouched and takes nothing from the queue.
        if (static_cast<int>(calls.size()) == failAt)
            return false;
        sample = samples.empty() ? 0xFF : samples.front();
        if (!samples.empty())
            samples.erase(samples.begin());
        return true;
    }
    std::vector<BusCall> calls;
    std::vector<uint8_t> samples;
    int failAt = 0;
};

// Returns the reported lines in order. answered, when given, gets RunI2CScript's result.
std::vector<std::string> run(Interpreter &interpreter, const std::string &script, Bus *bus, bool *answered = nullptr)
{
    std::vector<std::string> lines;
    const bool ok = interpreter.RunI2CScript(script, bus, [&](const std::string &line) { lines.push_back(line); });
    if (answered)
        *answered = ok;
    return lines;
}

} // namespace

// A token runs from a "<" to the next ">", so a later "<" stays inside it ("<a <Slave>"). Text
// outside tokens, stray ">" signs and a final token with no ">" yield nothing.
TEST(I2cScanner, TakesEachTokenFromALessThanToTheFirstGreaterThan)
{
    const struct {
        std::string script;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"no tokens here >", {}},
        {"<START>\n<STOP>", {"<START>", "<STOP>"}},
        {"x <a <Slave> y", {"<a <Slave>"}},
        {"<START> remark <STOP", {"<START>"}},
        {">><ACK=?>>", {"<ACK=?>"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokensOf(c.script), c.tokens) << c.script;
}

TEST(I2cTokens, EachRowGivesItsKindBytesAndLine)
{
    // All 257 samples are zero, so every ACK check reports 0 and every read reports 00.
    const std::array<uint8_t, 257> zeros{};
    // Write addresses clear bit 0 and read addresses set it (A0 gives A1 on the wire). The line
    // always shows bit 0 cleared (FF shows FE). Hex digits are read in either case and shown in
    // upper case, data keeps only the first two digits (1234 gives 12), and anything after "ACK="
    // is accepted.
    const struct {
        std::string token;
        TokenKind kind;
        int byteSent; // -1: no byte written
        std::string line;
    } cases[] = {
        {"<START>", TokenKind::Start, -1, "    ,<START>"},
        {"<STOP>", TokenKind::Stop, -1, "    ,<STOP>"},
        {"<ACK=?>", TokenKind::AckCheck, -1, "    ,<ACK=0>"},
        {"<ACK=anything>", TokenKind::AckCheck, -1, "    ,<ACK=0>"},
        {"<ACK>", TokenKind::MasterAck, -1, "    ,<ACK>"},
        {"<No ACK>", TokenKind::MasterNack, -1, "    ,<No ACK>"},
        {"<Slave Address Write: A1>", TokenKind::WriteAddress, 0xA0, "A0  ,<Slave Address Write: A0>"},
        {"<Slave Address Read: A0>", TokenKind::ReadAddress, 0xA1, "A0  ,<Slave Address Read: A0>"},
        {"<Slave Address Read: A1>", TokenKind::ReadAddress, 0xA1, "A0  ,<Slave Address Read: A0>"},
        {"<Slave Address Read: FF>", TokenKind::ReadAddress, 0xFF, "FE  ,<Slave Address Read: FE>"},
        {"<Data to Slave: 5a>", TokenKind::DataToSlave, 0x5A, "5A  ,<Data to Slave: 5A>"},
        {"<Data to Slave: 1234>", TokenKind::DataToSlave, 0x12, "12  ,<Data to Slave: 12>"},
        {"<Data to Slave: 07>", TokenKind::DataToSlave, 0x07, "07  ,<Data to Slave: 07>"},
        {"<Data from Slave: ?\?>", TokenKind::DataFromSlave, -1, "00  ,<Data from Slave: 00>"},
        {"<start>", TokenKind::Bad, -1, "<Bad Token <start>>"},
        {"<STOP now>", TokenKind::Bad, -1, "<Bad Token <STOP now>>"},
        {"<Data to <Slave: 00>", TokenKind::Bad, -1, "<Bad Token <Data to <Slave: 00>>"},
        {"<Data to Slave: A>", TokenKind::Bad, -1, "<Bad Token <Data to Slave: A>>"},
        {"<Data to Slave: G0>", TokenKind::Bad, -1, "<Bad Token <Data to Slave: G0>>"},
        {"<Slave Address Write: >", TokenKind::Bad, -1, "<Bad Token <Slave Address Write: >>"},
        {"<Data to Slave: >", TokenKind::Bad, -1, "<Bad Token <Data to Slave: >>"},
    };
    for (const auto &c : cases) {
        const Token token = ClassifyToken(c.token);
        EXPECT_EQ(token.kind, c.kind) << c.token;
        EXPECT_EQ(TokenLine(token, c.token, zeros), c.line) << c.token;
        const auto calls = TokenCalls(token);
        // A token that writes a byte makes one kDriveBoth call whose list clocks exactly that
        // byte. A read address takes 50 states, the others 49.
        if (c.byteSent >= 0) {
            ASSERT_EQ(calls.size(), 1u) << c.token;
            EXPECT_EQ(calls[0].mode, kDriveBoth);
            EXPECT_EQ(byteOnTheWire(calls[0].states), c.byteSent) << c.token;
            EXPECT_EQ(calls[0].states.size(), c.kind == TokenKind::ReadAddress ? 50u : 49u) << c.token;
        }
        // Bad tokens produce no bus calls, only their "<Bad Token ...>" line.
        if (c.kind == TokenKind::Bad) {
            EXPECT_TRUE(calls.empty()) << c.token;
        }
    }
}

TEST(I2cTokens, ConditionsAndReadsMoveTheLinesAsTheBusWants)
{
    // Builds one kDriveBoth call that holds each given level for 8 states.
    const auto eight = [](std::initializer_list<uint8_t> levels) {
        std::vector<uint8_t> states;
        for (uint8_t l : levels)
            states.insert(states.end(), 8, l);
        return std::vector<BusCall>{{false, kDriveBoth, states, 0}};
    };
    // START goes 2,3,1: SDA falls while SCL is high. STOP goes 0,1,3: SDA rises while SCL is high.
    // ACK and No ACK each clock one SDA bit, low or high.
    EXPECT_EQ(TokenCalls({TokenKind::Start}), eight({2, 3, 1}));
    EXPECT_EQ(TokenCalls({TokenKind::Stop}), eight({0, 1, 3}));
    EXPECT_EQ(TokenCalls({TokenKind::MasterAck}), eight({0, 1, 0}));
    EXPECT_EQ(TokenCalls({TokenKind::MasterNack}), eight({2, 3, 2}));

    // Reads drive only SCL, one state per call, and leave SDA to the slave.
    const BusCall low{false, kDriveClock, {0}, 0}, high{false, kDriveClock, {1}, 0};
    // An ACK check is clock low, clock high, one sample, then clock low.
    EXPECT_EQ(TokenCalls({TokenKind::AckCheck}),
              (std::vector<BusCall>{low, high, {true, kDriveClock, {}, 0}, low}));
    // A byte read is 8 rounds of low, high and sample, then a final low, 25 calls in all. Each
    // sample call carries its own position 3k+2 as its last field.
    const auto read = TokenCalls({TokenKind::DataFromSlave});
    ASSERT_EQ(read.size(), 25u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(read[3 * k], low);
        EXPECT_EQ(read[3 * k + 1], high);
        EXPECT_EQ(read[3 * k + 2], (BusCall{true, kDriveClock, {}, 3 * k + 2}));
    }
    EXPECT_EQ(read[24], low);

    // TokenLine reads the samples by those positions. The ACK check uses slot 0, whose SDA bit
    // (value 2) makes "<ACK=1>".
    std::array<uint8_t, 257> samples{};
    samples[0] = 2;
    EXPECT_EQ(TokenLine({TokenKind::AckCheck}, "<ACK=?>", samples), "    ,<ACK=1>");
    // Bits 7, 5 and 0 high; other lines' bits do not count.
    for (int k : {0, 2, 7})
        samples[static_cast<size_t>(3 * k + 2)] = 0xFF;
    // 0xFD has every bit set except SDA, so bit 6 (slot 5) stays 0. 0xFF at slots 2, 8 and 23
    // gives bits 7, 5 and 0, which make 0xA1.
    samples[5] = 0xFD;
    EXPECT_EQ(TokenLine({TokenKind::DataFromSlave}, "", samples), "A1  ,<Data from Slave: A1>");
}

// Bad tokens are reported in place and the run goes on. The unclosed "<ACK" at the end gives no
// line.
TEST(I2cRun, ABadTokenIsReportedAndTheRunGoesOn)
{
    Interpreter interpreter;
    ScriptedBus bus;
    bus.samples = {0};
    const auto lines = run(interpreter, "<START> <Data to Slave: Z1> <start> <ACK=?> <STOP> <ACK", &bus);
    EXPECT_EQ(lines, (std::vector<std::string>{"    ,<START>", "<Bad Token <Data to Slave: Z1>>",
                                               "<Bad Token <start>>", "    ,<ACK=0>", "    ,<STOP>"}));
    // START is 1 call, the ACK check 4 and STOP 1. The two bad tokens add none.
    EXPECT_EQ(bus.calls.size(), 1u + 4u + 1u) << "bad tokens reach no pod";
}

TEST(I2cRun, APodThatStopsAnsweringEndsTheRunWithItsReadsHigh)
{
    Interpreter interpreter;
    ScriptedBus bus;
    bus.samples = {0};
    // START is call 1, the ACK check is calls 2 to 5, and the read's low and high are calls 6 and
    // 7, so call 8 is the first sample.
    bus.failAt = 1 + 4 + 3; // the first sample of the byte read
    bool answered = true;
    const auto lines =
        run(interpreter, "<START> <ACK=?> <Data from Slave: ?\?> <No ACK> <STOP>", &bus, &answered);
    EXPECT_FALSE(answered);
    // The failed read is shown with every bit high (FF). kPodSilentLine then ends the run, so No
    // ACK and STOP never reach the bus.
    EXPECT_EQ(lines, (std::vector<std::string>{"    ,<START>", "    ,<ACK=0>", "FF  ,<Data from Slave: FF>",
                                               std::string(kPodSilentLine)}));
    EXPECT_EQ(bus.calls.size(), 8u) << "no call after the failed one";

    // Here the very first call fails, so the ACK check reports 1 before the run ends.
    ScriptedBus silent;
    silent.failAt = 1;
    EXPECT_EQ(run(interpreter, "<ACK=?> <STOP>", &silent),
              (std::vector<std::string>{"    ,<ACK=1>", std::string(kPodSilentLine)}));
}

TEST(I2cRun, DemoModeReportsZerosAndLongScriptsRunWhole)
{
    Interpreter interpreter;
    // With no bus the run still reports every token, and reads come back as zeros.
    EXPECT_EQ(run(interpreter, "<ACK=?><Data from Slave: ?\?>", nullptr),
              (std::vector<std::string>{"    ,<ACK=0>", "00  ,<Data from Slave: 00>"}));

    // Far beyond any fixed buffer; the last token is unclosed.
    std::string script;
    // Each repetition is 29 characters, and the loop runs 6897 times (29 * 6896 = 199984 <
    // 200000). That gives 13794 lines, the 200000 / 29 * 2 + 2 counted below. The unclosed "<STOP"
    // adds none.
    while (script.size() < 200000)
        script += "<Data to Slave: 3c> <ACK=?>\r\n";
    script += "<STOP";
    ScriptedBus bus;
    const auto lines = run(interpreter, script, &bus);
    const size_t tokens = 200000 / 29 * 2 + 2;
    ASSERT_EQ(lines.size(), tokens);
    // The ScriptedBus has no queued samples, so its reads return 0xFF and each ACK check reports
    // 1.
    EXPECT_EQ(lines.back(), "    ,<ACK=1>");
    EXPECT_EQ(lines[lines.size() - 2], "3C  ,<Data to Slave: 3C>");
}

TEST(I2cScriptFile, TextRoundTripsAndForeignFilesAreRefused)
{
    // The cases include empty text, CRLF, quotes, a lone quote and commas. All must round-trip
    // unchanged.
    for (const std::string script : {"", "<START>\r\n<STOP>", "say \"hi\" <ACK>", "\"", "a,b\r\n\r\n"}) {
        const std::string text = ScriptFileText("Monday, 14 December 2026", script);
        EXPECT_TRUE(text.starts_with("\"Quelb YR I2C Script File  Monday, 14 December 2026\"\r\n\"")) << script;
        EXPECT_TRUE(text.ends_with(script + "\"\r\n"));
        const auto read = ReadScriptFileText(text);
        EXPECT_TRUE(read.isScript);
        EXPECT_EQ(read.script, script);
    }
    // The file is a quoted header line, CRLF, then the quoted script and CRLF, even when the
    // script is empty.
    EXPECT_EQ(ScriptFileText("d", ""), "\"Quelb YR I2C Script File  d\"\r\n\"\"\r\n");
    // Any first line starting with the quoted "Quelb YR I2C" is accepted. The refused cases are
    // empty text, a shorter prefix, a lowercase first letter and an unquoted line.
    EXPECT_TRUE(ReadScriptFileText("\"Quelb YR I2Cxyz\"\r\n\"<START>\"\r\n").isScript);
    for (const std::string foreign : {"", "\"Quelb YR I2\"\r\n\"<START>\"\r\n", "\"quelb YR I2C Script\"\r\n\"x\"",
                                      "Quelb QV Log File\r\n"})
        EXPECT_FALSE(ReadScriptFileText(foreign).isScript) << foreign;
}

// The library on the simulated pod, with a memory at A0 on SCL and SDA.
class I2cOnThePod : public ::testing::Test {
protected:
    // Plugs one simulated pod and attaches a slave at A0 whose memory holds 00, 11, 22, 33, 44 and
    // 55 at addresses 0 to 5. Enumeration must find exactly that one pod before it is opened.
    void SetUp() override
    {
        sim = podsim::install();
        pod = sim->plug(podsim::DeviceSpec{});
        slave = podsim::attachI2cSlave(*pod, 0xA0, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
        std::array<uint32_t, 255> ids{};
        ASSERT_EQ(EnumeratePodsMirel(ids.data()), 1);
        ASSERT_EQ(InitializeQVPodMirel(ids[0]), 1);
        SetMode(128);
    }
    void TearDown() override
    {
        // The pod is closed before the simulator is uninstalled.
        ClosePod();
        podsim::uninstall();
    }

    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
    std::shared_ptr<podsim::I2cSlave> slave;
    Interpreter interpreter;
    PodBus bus;
};

TEST_F(I2cOnThePod, AWholeTransactionWritesAndReadsTheMemory)
{
    // Writes C3 and 3C from address 02, sets the address to 01, then uses a repeated START to read
    // back three bytes. Those bytes are 11, C3 and 3C, which shows the slave's address advancing
    // after each byte.
    const std::string script = "<START>\n<Slave Address Write: A0> <ACK=?>\n<Data to Slave: 02> <ACK=?>\n"
                               "<Data to Slave: C3> <ACK=?>\n<Data to Slave: 3C> <ACK=?>\n"
                               "<START>\n<Slave Address Write: A0> <ACK=?>\n<Data to Slave: 01> <ACK=?>\n"
                               "<START>\n<Slave Address Read: A0> <ACK=?>\n"
                               "<Data from Slave: ?\?> <ACK>\n<Data from Slave: ?\?> <ACK>\n"
                               "<Data from Slave: ?\?> <No ACK>\n<STOP>";
    EXPECT_EQ(run(interpreter, script, &bus),
              (std::vector<std::string>{
                  "    ,<START>", "A0  ,<Slave Address Write: A0>", "    ,<ACK=0>", "02  ,<Data to Slave: 02>",
                  "    ,<ACK=0>", "C3  ,<Data to Slave: C3>", "    ,<ACK=0>", "3C  ,<Data to Slave: 3C>",
                  "    ,<ACK=0>", "    ,<START>", "A0  ,<Slave Address Write: A0>", "    ,<ACK=0>",
                  "01  ,<Data to Slave: 01>", "    ,<ACK=0>", "    ,<START>", "A0  ,<Slave Address Read: A0>",
                  "    ,<ACK=0>", "11  ,<Data from Slave: 11>", "    ,<ACK>", "C3  ,<Data from Slave: C3>",
                  "    ,<ACK>", "3C  ,<Data from Slave: 3C>", "    ,<No ACK>", "    ,<STOP>"}));
    const auto memory = slave->memory();
    EXPECT_EQ(memory[2], 0xC3);
    EXPECT_EQ(memory[3], 0x3C);
    // Address 4 was never written, so it keeps 44.
    EXPECT_EQ(memory[4], 0x44);
    EXPECT_EQ(slave->busErrors(), std::vector<std::string>{});
    EXPECT_EQ(slave->seen(), (std::vector<std::string>{"START", "address A0 write", "write 02", "write C3",
                                                        "write 3C", "START", "address A0 write", "write 01", "START",
                                                        "address A1 read", "read 11 ACK", "read C3 ACK",
                                                        "read 3C NACK", "STOP"}));
    // The last output drives both lines high, which is an idle bus.
    const auto last = pod->outputs().back();
    EXPECT_EQ(last.driveMask & 3, 3);
    EXPECT_EQ(last.levels & 3, 3) << "the bus is left idle";
}

TEST_F(I2cOnThePod, AnotherAddressIsNotAcknowledgedAndAReadOfNothingIsFF)
{
    // No slave answers A4 (A5 on the wire), so nothing pulls SDA low. The ACK check reads 1 and
    // the read gives FF.
    EXPECT_EQ(run(interpreter, "<START><Slave Address Read: A4><ACK=?><Data from Slave: ?\?><No ACK><STOP>", &bus),
              (std::vector<std::string>{"    ,<START>", "A4  ,<Slave Address Read: A4>", "    ,<ACK=1>",
                                        "FF  ,<Data from Slave: FF>", "    ,<No ACK>", "    ,<STOP>"}));
    EXPECT_EQ(slave->seen(), (std::vector<std::string>{"START", "address A5 not mine", "STOP"}));
    EXPECT_TRUE(slave->busErrors().empty());
}

TEST_F(I2cOnThePod, AStopWhileTheSlaveSendsIsABusError)
{
    // Byte 6 is 0xFF: the slave leaves SDA high for its first bit, and the
    // STOP that follows at once falls inside its byte.
    run(interpreter, "<START><Slave Address Write: A0><ACK=?><Data to Slave: 06><ACK=?>"
                     "<START><Slave Address Read: A0><ACK=?><STOP>", &bus);
    EXPECT_EQ(slave->busErrors(), std::vector<std::string>{"STOP inside a byte"});

    // Byte 0 is 0x00: the slave holds SDA low, and the STOP drives it high
    // against the slave.
    run(interpreter, "<START><Slave Address Write: A0><ACK=?><Data to Slave: 00><ACK=?>"
                     "<START><Slave Address Read: A0><ACK=?><STOP>", &bus);
    // Bus errors build up across runs on the same slave, so the second run's error is the second
    // entry.
    const auto errors = slave->busErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("contention"), std::string::npos);
}

TEST_F(I2cOnThePod, AGetSignalsFaultEndsTheRun)
{
    // Going by the test's name, the fault makes GetSignals fail. The ACK check's sample is the
    // first read, so it reports 1 and the run ends before STOP.
    podsim::Fault fault;
    fault.endpoint = 0x86;
    pod->addFault(fault);
    bool answered = true;
    const auto lines = run(interpreter, "<START><Slave Address Write: A0><ACK=?><STOP>", &bus, &answered);
    EXPECT_FALSE(answered);
    EXPECT_EQ(lines, (std::vector<std::string>{"    ,<START>", "A0  ,<Slave Address Write: A0>", "    ,<ACK=1>",
                                               std::string(kPodSilentLine)}));
}
