/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Server web API base: https, the API host, no trailing slash. */
  readonly VITE_API_BASE?: string;
  /** Crash-report DSN of the page; empty switches reporting off. */
  readonly VITE_SENTRY_DSN?: string;
  readonly VITE_MODRINTH_API_URL?: string;
  readonly VITE_AVATAR_URL?: string;
  readonly VITE_GAME_SERVER_ADDRESS?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
