/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Server web API base: https, the API host, no trailing slash. */
  readonly VITE_API_BASE?: string;
  /** Crash-report DSN of the page; empty switches reporting off. */
  readonly VITE_SENTRY_DSN?: string;
  /** Development builds: the stand-in world's address; every outside service is found under it. */
  readonly VITE_WORLD_BASE?: string;
  /** The game server whose player count the main page shows. */
  readonly VITE_GAME_SERVER_ADDRESS?: string;
  /** Labels of the main page's two content-creator links. */
  readonly VITE_CREATOR_ONE_NAME?: string;
  readonly VITE_CREATOR_TWO_NAME?: string;
  /** Any further outside address of the page (see config.ts). */
  readonly [key: `VITE_${string}_URL`]: string | undefined;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
