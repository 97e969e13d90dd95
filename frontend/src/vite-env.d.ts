/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Server web API base: https, the API host, no trailing slash. */
  readonly VITE_API_BASE?: string;
  /** Crash-report DSN of the page; empty switches reporting off. */
  readonly VITE_SENTRY_DSN?: string;
  /** Development builds: the stand-in world's address; every outside service is found under it. */
  readonly VITE_WORLD_BASE?: string;
  /** Any further outside address of the page (see config.ts). */
  readonly [key: `VITE_${string}_URL`]: string | undefined;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
