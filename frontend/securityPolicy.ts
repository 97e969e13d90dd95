// The page's content security policy, as a meta element ahead of every
// script: scripts only from the page itself (no inline script, no eval);
// pictures, media and requests also from data:, blob:, https: and the origin
// of every outside address the page was built for (each is a setting, and a
// development build's are plain http on this machine).
import type { Plugin } from "vite";
import { reachedAddresses, resolveOutsideAddresses, settingProblems, type BuildEnv } from "./src/outsideAddresses";

/** The policy for a page that reaches `addresses`. */
export function contentSecurityPolicy(addresses: string[]): string {
  const origins = new Set<string>();
  for (const address of addresses) {
    // A value that is no address names nothing the page could reach.
    if (!URL.canParse(address)) continue;
    const { protocol, origin } = new URL(address);
    // https: admits every https origin already.
    if (protocol === "http:") origins.add(origin);
  }
  const fetched = ["'self'", "data:", "blob:", "https:", ...origins].join(" ");
  return [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    `img-src ${fetched}`,
    `media-src ${fetched}`,
    `connect-src ${fetched}`,
    "font-src 'self' data:",
    "worker-src 'self' blob:",
    "object-src 'none'",
    "frame-src 'self'",
    "base-uri 'none'",
  ].join("; ");
}

export type BuiltPolicy = { ok: true; policy: string } | { ok: false; error: string };

/**
 * The policy of a page built with these variables, read as the page reads
 * them; refused, naming each setting, when one names no plain address (an
 * origin of `http://*` would admit every host, a `;` split the policy).
 */
export function builtPolicy(env: BuildEnv, apiHost: string): BuiltPolicy {
  const problems = settingProblems(env, apiHost);
  if (problems.length > 0) return { ok: false, error: problems.join("; ") };
  return { ok: true, policy: contentSecurityPolicy(reachedAddresses(resolveOutsideAddresses(env, apiHost))) };
}

export function securityPolicy(apiHost: string): Plugin {
  let policy = "";
  return {
    name: "vantorine-security-policy",
    apply: "build",
    configResolved(config) {
      const built = builtPolicy(config.env, apiHost);
      // The build stops here: a page must not ship under a policy it cannot trust.
      if (!built.ok) throw new Error(built.error);
      policy = built.policy;
    },
    transformIndexHtml: {
      order: "pre",
      handler: () => [
        {
          tag: "meta",
          attrs: { "http-equiv": "Content-Security-Policy", content: policy },
          injectTo: "head-prepend",
        },
      ],
    },
  };
}
