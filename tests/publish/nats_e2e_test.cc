// The feeder publishing to a real nats-server, and `quotlink tail` reading it: the server is
// started by the test on a free port with its own store folder, and killed and started again.
#include <gtest/gtest.h>
#include <nats/nats.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/loopback_ports.h"
#include "publish/quote_payload.h"
#include "publish/subject.h"
#include "quotes/simbolo_table.h"
#include "tests/support/child_process.h"
#include "tests/support/private_bus.h"
#include "tests/support/program_session.h"
#include "tests/support/temp_dir.h"

namespace quotlink {
namespace {

const char kNatsServer[] = "/usr/sbin/nats-server";

// A nats-server with JetStream on a free loopback port, storing into a folder of its own that
// survives a kill, so that a restart finds the bucket again.
class NatsServer {
 public:
  NatsServer() : port_(FreeLoopbackPort(SOCK_STREAM)) {}
  void Start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {
        kNatsServer,          "-js", "-a", "127.0.0.1", "-p", std::to_string(port_), "-sd",
        dir_.path() + "store"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    server_ = std::make_unique<ChildProcess>(argv, dir_.File("server.log"));
    for (int i = 0; i < 300 && !LoopbackListening(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(LoopbackListening(port_)) << TempDir::Get(dir_.File("server.log"));
  }
  void Kill() { server_.reset(); }  // SIGKILL: no goodbye to the clients
  std::string url(const std::string& credentials = "") const {
    return "nats://" + credentials + "127.0.0.1:" + std::to_string(port_);
  }

 private:
  TempDir dir_;
  int port_;
  std::unique_ptr<ChildProcess> server_;
};

// Every message on the quote subjects, as the test's own client receives them.
class Subscriber {
 public:
  explicit Subscriber(const std::string& url) {
    EXPECT_EQ(natsConnection_ConnectTo(&nc_, url.c_str()), NATS_OK);
    EXPECT_EQ(natsConnection_SubscribeSync(&sub_, nc_, "quotlink.quote.>"), NATS_OK);
    natsConnection_Flush(nc_);
  }
  ~Subscriber() {
    natsSubscription_Destroy(sub_);
    natsConnection_Destroy(nc_);
  }
  // Takes what came until `count` messages are held or `seconds` pass.
  std::vector<std::pair<std::string, std::string>>& Take(size_t count, double seconds) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (got_.size() < count && std::chrono::steady_clock::now() < end) {
      natsMsg* m = nullptr;
      if (natsSubscription_NextMsg(&m, sub_, 100) != NATS_OK) continue;
      got_.emplace_back(natsMsg_GetSubject(m),
                        std::string(natsMsg_GetData(m), size_t(natsMsg_GetDataLength(m))));
      natsMsg_Destroy(m);
    }
    return got_;
  }

 private:
  natsConnection* nc_ = nullptr;
  natsSubscription* sub_ = nullptr;
  std::vector<std::pair<std::string, std::string>> got_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

class NatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kNatsServer, X_OK) != 0) GTEST_SKIP() << "nats-server isn't installed";
  }

  // `quotlink tail` with `args`, its standard error into a file.
  std::unique_ptr<ChildProcess> Tail(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUOTLINK_BIN, "tail", "--nats", server_.url()};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, dir_.File("tail.err"));
  }
  std::string TailErr() const { return TempDir::Get(dir_.File("tail.err")); }

  // Waits up to `seconds` for `done()`. (A wait with a feeder running must read its output, as
  // Session::Until does: a full pipe would stop it.)
  static bool Within(double seconds, const std::function<bool()>& done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  static bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
  }

  NatsServer server_;
  TempDir dir_;
};

// Symbols that need escaping go through the whole way: each quote of the session arrives on its
// subject, in the order of FeederReady, as the --json object plus its numbers; a tail started
// after the stream ended prints every symbol's last value.
TEST_F(NatsTest, EveryQuoteArrivesOnItsSubjectInOrderAndALateTailGetsTheLastValues) {
  server_.Start();
  Subscriber sub(server_.url());
  Session s({"--rate", "500", "--count", "240", "--symbols", "ES,BRK.B,A*B,X>Y,S_P"});
  s.Watch({"ES", "BRK.B", "A*B", "X>Y", "S_P", "--publish", server_.url()});
  // The stream stops after 240 quotes (some fall before the image, as ever): wait until the
  // output stands still.
  ASSERT_TRUE(s.UntilLine(60, "\"Flag\":0", 100)) << s.out() << s.Log();
  for (size_t before = 0; before != s.out().size();) {
    before = s.out().size();
    s.Until(1.5, [](const std::string&) { return false; });
  }
  const std::vector<std::string> printed = Lines(s.out());
  const auto& got = sub.Take(printed.size(), 30);
  ASSERT_EQ(got.size(), printed.size()) << s.Log();

  std::map<std::string, std::string> last;  // by symbol
  for (size_t i = 0; i < printed.size(); ++i) {
    const auto& [subject, payload] = got[i];
    ParsedQuote q;
    ASSERT_TRUE(ParseQuotePayload(payload, &q)) << payload;
    EXPECT_EQ(q.seq, i + 1);
    EXPECT_EQ(payload.substr(0, printed[i].size() - 1),
              printed[i].substr(0, printed[i].size() - 1));
    const std::string symbol(CleanSymbol(q.Simbolo));
    EXPECT_EQ(subject, std::string(kQuoteSubjectPrefix) + SymbolToken(symbol));
    last[symbol] = payload;
  }
  ASSERT_EQ(last.size(), 5u);
  EXPECT_TRUE(last.count("BRK.B") && last.count("X>Y") && last.count("S_P"));
  bool escaped_seen = false;
  for (const auto& [subject, payload] : got)
    escaped_seen = escaped_seen || subject == "quotlink.quote.BRK_2EB";
  EXPECT_TRUE(escaped_seen);

  auto tail = Tail({"--json"});
  std::string out;
  ASSERT_TRUE(Within(30, [&] { return Has(TailErr(), "live quotes follow"); })) << TailErr();
  Within(0.3, [] { return false; });
  tail->ReadInto(&out);
  const std::vector<std::string> values = Lines(out);
  ASSERT_EQ(values.size(), 5u) << out << TailErr();
  for (const std::string& v : values) {
    ParsedQuote q;
    ASSERT_TRUE(ParseQuotePayload(v, &q)) << v;
    EXPECT_EQ(v, last[std::string(CleanSymbol(q.Simbolo))]);
  }
  EXPECT_EQ(s.Quit(), 0);
}

// No server when the feeder starts, then one that is killed mid-stream and started again: the
// feeder's own output never stops, publishing resumes by itself each time, and a tail that was
// reading across the outage reports the quotes that were lost in it.
TEST_F(NatsTest, ServerDownAtStartThenKilledAndRestartedMidStream) {
  Session s({"--rate", "300", "--symbols", "ES,NQ"});
  // A small buffer for the outage, so that it overflows for certain and quotes are lost.
  s.Watch({"ES", "NQ", "--publish", server_.url(), "--publish-buffer", "2000"});
  ASSERT_TRUE(s.UntilLine(60, "\"Flag\":0", 20)) << s.Log();
  ASSERT_TRUE(s.Until(10, [&](const std::string&) {
    return Has(s.Log(), "quotlink: nats: no server at");
  })) << s.Log();

  server_.Start();
  ASSERT_TRUE(s.Until(30, [&](const std::string&) {
    return Has(s.Log(), "quotlink: nats: publishing to");
  })) << s.Log();
  auto tail = Tail({"ES", "NQ"});
  std::string tailed;
  ASSERT_TRUE(s.Until(30, [&](const std::string&) {
    tail->ReadInto(&tailed);
    return Count(tailed, "\n") >= 10;
  })) << TailErr();

  server_.Kill();
  ASSERT_TRUE(s.Until(30, [&](const std::string&) { return Has(s.Log(), "lost the connection"); }))
      << s.Log();
  const size_t printed = Count(s.out(), "\"Flag\":0");
  ASSERT_TRUE(s.UntilLine(60, "\"Flag\":0", printed + 150)) << s.Log();  // the feeder goes on
  server_.Start();
  ASSERT_TRUE(s.Until(30, [&](const std::string&) {
    return Has(s.Log(), "reconnected; publishing again");
  })) << s.Log();
  EXPECT_TRUE(Has(s.Log(), "quotes not published in the last second")) << s.Log();

  const size_t before = Count(tailed, "\n");
  EXPECT_TRUE(s.Until(30, [&](const std::string&) {
    tail->ReadInto(&tailed);
    return Count(tailed, "\n") >= before + 10 && Has(TailErr(), "quotlink: tail: gap: ");
  })) << TailErr();
  EXPECT_TRUE(Has(TailErr(), "quotlink: tail: reconnected")) << TailErr();
  EXPECT_EQ(s.Quit(), 0);
}

// The service publishes as watch does: activated by a remote client's first call, it starts the
// feeder in the folder it was given and every quote its clients' symbols bring reaches NATS.
TEST_F(NatsTest, TheServicePublishesWhatItsClientsWatch) {
  server_.Start();
  Subscriber sub(server_.url());
  Session sim({"--rate", "300", "--symbols", "ES,NQ"});
  PrivateBus bus("--console=log --folder " + sim.Folder() + " --publish " + server_.url());
  ChildProcess client({QUOTLINK_BIN, "watch", "--remote", "--json", "--folder", sim.Folder(),
                       "--server", "127.0.0.1:" + std::to_string(sim.tcp_port()), "--local-port",
                       std::to_string(sim.udp_port()), "ES"});
  std::string out;
  const auto& got = sub.Take(5, 60);
  client.ReadInto(&out);
  ASSERT_EQ(got.size(), 5u) << out << bus.Log();
  for (const auto& [subject, payload] : got)
    EXPECT_EQ(subject, "quotlink.quote.ES") << payload;
  client.Send("quit\n");
  EXPECT_EQ(client.Wait(), 0) << bus.Log();
}

// Credentials the server refuses: one clear line, and the feeder serves its own output on.
// A malformed URL, and any NATS use in a build without the NATS client, are bad arguments.
TEST_F(NatsTest, RefusedCredentialsMalformedUrlsAndBuildsWithoutNatsAreToldClearly) {
  server_.Start({"--user", "u", "--pass", "p"});
  Session s({"--rate", "200"});
  s.Watch({"ES", "--publish", server_.url("u:wrong@")});
  ASSERT_TRUE(s.UntilLine(60, "\"Flag\":0", 20)) << s.Log();
  ASSERT_TRUE(s.Until(10, [&](const std::string&) { return Has(s.Log(), "quotlink: nats: "); }));
  EXPECT_EQ(Count(s.Log(), "quotlink: nats: "), 1u) << s.Log();
  EXPECT_TRUE(Has(s.Log(), "quotlink: nats: cannot publish to nats://u:***@127.0.0.1:")) << s.Log();
  EXPECT_TRUE(Has(s.Log(), "Authorization Violation; the feeder goes on without publishing"))
      << s.Log();
  EXPECT_EQ(s.Quit(), 0);

  const struct {
    std::vector<std::string> argv;
    int code;
    std::string says;
  } cases[] = {
      {{QUOTLINK_BIN, "tail", "--nats", server_.url("u:wrong@")}, 1, "Authorization Violation"},
      {{QUOTLINK_BIN, "watch", "--publish", "http://127.0.0.1:4222"}, 2, "must begin with nats://"},
      {{QUOTLINK_BIN, "tail", "--nats", "nats://h:0"}, 2, "bad port"},
      {{QUOTLINK_BIN_WITHOUT_NATS, "watch", "--publish", server_.url()},
       2,
       "built without the NATS client"},
      {{QUOTLINK_BIN_WITHOUT_NATS, "tail", "--nats", server_.url()},
       2,
       "built without the NATS client"},
  };
  for (const auto& c : cases) {
    ChildProcess child(c.argv, dir_.File("err"));
    EXPECT_EQ(child.Wait(), c.code) << c.argv[1];
    EXPECT_TRUE(Has(dir_.Read("err"), c.says)) << dir_.Read("err");
  }
}

}  // namespace
}  // namespace quotlink
