// A phone wallet on the official WalletConnect sign kit, driven by the
// wallet interop test: commands come as JSON lines on standard input, and
// what happens goes out as lines "@@ <json>" on standard output (the kit's
// own log lines may come in between).
//
// Environment: ZR_PEER_RELAY_URL (the test's relay on 127.0.0.1) and
// ZR_PEER_PROJECT_ID.
//
// Commands:
//   {"cmd":"setup","proposal":"approve"|"reject","accounts":[...],
//    "methods":{"eip155":[...],"tron":[...]},"sessionProperties":{...}}
//   {"cmd":"pair","uri":"wc:..."}
//   {"cmd":"answer","method":"eth_sendTransaction","with":{"result":...}|{"error":{...}}|"signed"}
//       how the next requests of that method are answered ("signed": the
//       request's TRON transaction with a signature added)
//   {"cmd":"disconnect"}       ends every session from the wallet's side
//   {"cmd":"quit"}
// Events: ready, proposal, approved, rejected, request, answered,
// session_delete, disconnected, offsite_fetch, error.

import readline from "node:readline";

function emit(event, fields = {}) {
  process.stdout.write("@@ " + JSON.stringify({ event, ...fields }) + "\n");
}

// Nothing leaves the machine: the kit's attestation, echo and telemetry
// fetches fail as they would offline (the kit logs them and carries on).
const loopbackFetch = globalThis.fetch;
globalThis.fetch = async (input, init) => {
  const url = new URL(typeof input === "string" || input instanceof URL ? input : input.url);
  if (url.hostname === "127.0.0.1" || url.hostname === "localhost") return loopbackFetch(input, init);
  emit("offsite_fetch", { origin: url.origin });
  throw new TypeError("fetch failed (offline)");
};

const { SignClient } = await import("@walletconnect/sign-client");
const { buildApprovedNamespaces, getSdkError } = await import("@walletconnect/utils");

const relayUrl = process.env.ZR_PEER_RELAY_URL;
const projectId = process.env.ZR_PEER_PROJECT_ID;

const setup = {
  proposal: "approve",
  accounts: [],
  methods: { eip155: ["eth_sendTransaction", "personal_sign"], tron: ["tron_signTransaction"] },
  sessionProperties: undefined,
};
const answers = {};

let client;
try {
  client = await SignClient.init({
    projectId,
    relayUrl,
    telemetryEnabled: false,
    logger: process.env.ZR_PEER_LOG_LEVEL || "error",
    metadata: { name: "Interop Wallet", description: "", url: "https://wallet.invalid", icons: [] },
  });
} catch (e) {
  emit("error", { where: "init", message: String(e?.message ?? e) });
  process.exit(2);
}

function supportedNamespaces() {
  const out = {};
  for (const account of setup.accounts) {
    const [ns, ref] = account.split(":");
    const entry = (out[ns] ??= { chains: [], methods: setup.methods[ns] ?? [], events: [], accounts: [] });
    if (!entry.chains.includes(`${ns}:${ref}`)) entry.chains.push(`${ns}:${ref}`);
    entry.accounts.push(account);
    if (ns === "eip155") entry.events = ["chainChanged", "accountsChanged"];
  }
  return out;
}

client.on("session_proposal", async ({ id, params }) => {
  emit("proposal", {
    id,
    requiredNamespaces: params.requiredNamespaces,
    optionalNamespaces: params.optionalNamespaces,
    proposer: params.proposer?.metadata,
  });
  try {
    if (setup.proposal === "reject") {
      await client.reject({ id, reason: getSdkError("USER_REJECTED") });
      emit("rejected", { id });
      return;
    }
    const namespaces = buildApprovedNamespaces({ proposal: params, supportedNamespaces: supportedNamespaces() });
    const approved = await client.approve({
      id,
      namespaces,
      ...(setup.sessionProperties ? { sessionProperties: setup.sessionProperties } : {}),
    });
    await approved.acknowledged();
    emit("approved", { topic: approved.topic, namespaces });
  } catch (e) {
    emit("error", { where: "proposal", message: String(e?.message ?? e) });
  }
});

client.on("session_request", async ({ id, topic, params }) => {
  const { request, chainId } = params;
  emit("request", { id, topic, chainId, method: request.method, params: request.params });
  const how = answers[request.method];
  if (!how) return;  // left waiting
  try {
    if (how === "signed") {
      // A TRON wallet's signature over the transaction it was given, in
      // either form of the request.
      const given = request.params.transaction;
      const tx = given && given.transaction && !given.txID ? given.transaction : given;
      const signed = { ...tx, signature: ["5f".repeat(65)] };
      await client.respond({ topic, response: { id, jsonrpc: "2.0", result: signed } });
    } else if (how.error) {
      await client.respond({ topic, response: { id, jsonrpc: "2.0", error: how.error } });
    } else {
      await client.respond({ topic, response: { id, jsonrpc: "2.0", result: how.result } });
    }
    emit("answered", { id, method: request.method });
  } catch (e) {
    emit("error", { where: "respond", message: String(e?.message ?? e) });
  }
});

client.on("session_delete", ({ topic }) => emit("session_delete", { topic }));

const commands = readline.createInterface({ input: process.stdin });
commands.on("line", async (line) => {
  if (!line.trim()) return;
  let c;
  try {
    c = JSON.parse(line);
  } catch {
    emit("error", { where: "command", message: `not JSON: ${line}` });
    return;
  }
  try {
    if (c.cmd === "setup") {
      for (const key of ["proposal", "accounts", "methods", "sessionProperties"])
        if (key in c) setup[key] = c[key];
      emit("setup_done");
    } else if (c.cmd === "pair") {
      await client.core.pairing.pair({ uri: c.uri });
      emit("paired");
    } else if (c.cmd === "answer") {
      answers[c.method] = c.with;
      emit("answer_set", { method: c.method });
    } else if (c.cmd === "disconnect") {
      const topics = client.session.getAll().map((s) => s.topic);
      for (const topic of topics) await client.disconnect({ topic, reason: getSdkError("USER_DISCONNECTED") });
      emit("disconnected", { topics });
    } else if (c.cmd === "quit") {
      await client.core.relayer.transportClose().catch(() => {});
      process.exit(0);
    } else {
      emit("error", { where: "command", message: `unknown command ${c.cmd}` });
    }
  } catch (e) {
    emit("error", { where: c.cmd, message: String(e?.message ?? e) });
  }
});
commands.on("close", () => process.exit(0));

emit("ready", { clientId: await client.core.crypto.getClientId() });
