// The server's web API as the page uses it: every path, body and answer
// field. Calls answer the raw Response, since each screen has its own rule
// for statuses; the answer types name the fields the screens read.
// Ids put into addresses are percent-encoded so an odd id cannot change
// the path or the query.

import { API_BASE } from "../config";

export interface ModpackListEntry {
  id: string;
  name: string;
  /** Shown instead of `name` when present. */
  title?: string | null;
  description?: string | null;
  javaVersion?: string;
  isDefault?: boolean;
  isNew?: boolean;
  /** Older spelling, accepted by the settings page. */
  isnew?: boolean;
  thumbnail?: string | null;
}

/** An entry of the operator's list. */
export interface AdminModpackEntry extends ModpackListEntry {
  mcVersion: string;
  loader: string;
  version: string;
}

export interface ModInfo {
  id: string;
  /** Shown when there are no Modrinth details. */
  name?: string | null;
  filename: string;
  downloadUrl?: string | null;
  filePath?: string | null;
  targetPath: string;
  source: string;
  enabled: boolean;
  optional: boolean;
  type?: string;
}

export interface ModpackListAnswer {
  modpacks: ModpackListEntry[];
}
export interface AdminModpackListAnswer {
  modpacks: AdminModpackEntry[];
}
export interface ModpackInfoAnswer {
  mods: ModInfo[];
}
export interface CanRegisterAnswer {
  canRegister?: boolean;
}
export interface AdAnswer {
  redirectUrl?: string;
}
export interface ImportAnswer {
  diff: { type: string; filename: string }[];
  preview?: { name: string; version: string; mcVersion: string; loader: string };
  /** Handed back unchanged to the apply call; holds the pack's index. */
  parsedData: unknown;
}

export interface ModpackEdit {
  title: string;
  description: string;
  javaVersion: string;
  isNew: boolean;
}

export function apiUrl(path: string, base: string = API_BASE): string {
  return base + path;
}

const enc = encodeURIComponent;

// ---- public, without cookies ----

function publicGet(path: string): Promise<Response> {
  return fetch(apiUrl(path), { method: "GET", credentials: "omit" });
}

export const modpackInfoUrl = (id: string) => apiUrl(`/api/modpack/info?id=${enc(id)}`);
export const modpackThumbnailUrl = (id: string) => apiUrl(`/api/modpack/thumbnail/${enc(id)}`);
/** The banner image; with a time the address is new at each showing. */
export const adImageUrl = (timeMs?: number) => apiUrl(timeMs === undefined ? "/ad" : `/ad?t=${Math.trunc(timeMs)}`);

/** Answer: ModpackListAnswer. */
export const getModpackList = () => publicGet("/api/modpack/list");
/** Answer: ModpackInfoAnswer. */
export const getModpackInfo = (id: string) => fetch(modpackInfoUrl(id), { method: "GET", credentials: "omit" });
/** Answer: the banner's link address as plain text. */
export const getAdLink = () => publicGet("/ad/link");
/** Answer: CanRegisterAnswer, read on 2xx only. */
export const getCanRegister = () => publicGet("/api/auth/can-register");

// ---- operator session (cookie of the API host) ----

/** Longest wait for a whole answer of an operator request, body included. */
export const SESSION_REQUEST_TIMEOUT_MS = 30_000;
/** The same for requests that carry a file. */
export const SESSION_UPLOAD_TIMEOUT_MS = 120_000;

const NO_BODY_STATUSES = new Set([101, 204, 205, 304]);

// The answer is read whole within the time-out, so a server that stops in
// the middle of a body cannot hold a busy button either. No answer in time
// rejects like a failed connection.
async function withSession(
  method: string,
  path: string,
  body?: unknown,
  timeoutMs: number = body instanceof FormData ? SESSION_UPLOAD_TIMEOUT_MS : SESSION_REQUEST_TIMEOUT_MS,
): Promise<Response> {
  const controller = new AbortController();
  const init: RequestInit = { method, credentials: "include", signal: controller.signal };
  if (body instanceof FormData) {
    init.body = body;
  } else if (body !== undefined) {
    init.body = JSON.stringify(body);
    init.headers = { "Content-Type": "application/json" };
  }
  const timer = setTimeout(
    () => controller.abort(new Error(`No answer from the server within ${timeoutMs / 1000} s`)),
    timeoutMs,
  );
  try {
    const res = await fetch(apiUrl(path), init);
    const bytes = await res.arrayBuffer();
    return new Response(NO_BODY_STATUSES.has(res.status) ? null : bytes, {
      status: res.status,
      statusText: res.statusText,
      headers: res.headers,
    });
  } finally {
    clearTimeout(timer);
  }
}

/** The server refused an operator request for want of a (live) session. */
export class SessionEnded extends Error {
  constructor(readonly status: number) {
    super(`The server refused the session (HTTP ${status})`);
    this.name = "SessionEnded";
  }
}

// An operator request: a refusal for want of a session rejects, whatever
// the screen's rule for other statuses, so no screen takes it as done.
async function asOperator(method: string, path: string, body?: unknown, timeoutMs?: number): Promise<Response> {
  const res = await withSession(method, path, body, timeoutMs);
  if (res.status === 401 || res.status === 403) throw new SessionEnded(res.status);
  return res;
}

/** Failure of a sign-in or sign-up: the answer's JSON fields plus its status. */
export interface AuthError {
  message?: string;
  status: number;
  statusText: string;
  [field: string]: unknown;
}

export type AuthResult = { data: unknown; error: null } | { data: null; error: AuthError };

// Throws only when no answer arrives at all.
async function authCall(path: string, body: Record<string, string>): Promise<AuthResult> {
  const res = await withSession("POST", `/api/auth${path}`, body);
  let json: unknown = null;
  try {
    json = await res.json();
  } catch {
    json = null;
  }
  if (res.ok) return { data: json, error: null };
  const fields = json !== null && typeof json === "object" && !Array.isArray(json) ? json : {};
  return { data: null, error: { ...fields, status: res.status, statusText: res.statusText } };
}

export const signInEmail = (email: string, password: string) => authCall("/sign-in/email", { email, password });
export const signUpEmail = (email: string, password: string, name: string) =>
  authCall("/sign-up/email", { email, password, name });

/** Answer: AdminModpackListAnswer. */
export const adminListModpacks = () => asOperator("GET", "/api/modpack/");
export const adminCreateModpack = (title: string, javaVersion: string) =>
  asOperator("POST", "/api/modpack/create", { title, javaVersion });
/** Answer: ModpackInfoAnswer. */
export const adminGetModpack = (id: string) => asOperator("GET", `/api/modpack/${enc(id)}`);
export const adminUpdateModpack = (id: string, edit: ModpackEdit) =>
  asOperator("PATCH", `/api/modpack/${enc(id)}`, {
    title: edit.title,
    description: edit.description,
    javaVersion: edit.javaVersion,
    isNew: edit.isNew,
  });
export const adminSetDefaultModpack = (id: string) => asOperator("PATCH", `/api/modpack/${enc(id)}`, { isDefault: true });
export const adminDeleteModpack = (id: string) => asOperator("DELETE", `/api/modpack/${enc(id)}`);

export function adminUploadThumbnail(id: string, image: Blob): Promise<Response> {
  const form = new FormData();
  form.append("thumbnail", image);
  return asOperator("POST", `/api/modpack/${enc(id)}/thumbnail`, form);
}

// The import and its apply carry a whole pack in their JSON body: they get
// the time of a request with a file.
/** `content` is the Base64 of the .mrpack file. Answer: ImportAnswer. */
export const adminImportMrpack = (filename: string, content: string, modpackId: string) =>
  asOperator("POST", "/api/modpack/import", { filename, content, modpackId }, SESSION_UPLOAD_TIMEOUT_MS);
export const adminApplyImport = (parsedData: unknown, modpackId: string) =>
  asOperator("POST", "/api/modpack/apply", { parsedData, modpackId }, SESSION_UPLOAD_TIMEOUT_MS);

export function adminUploadModFile(file: Blob, modpackId: string): Promise<Response> {
  const form = new FormData();
  form.append("file", file);
  form.append("modpackId", modpackId);
  return asOperator("POST", "/api/modpack/mods/upload", form);
}

export const adminPatchModFile = (fileId: string, change: { enabled: boolean } | { optional: boolean }) =>
  asOperator("PATCH", `/api/modpack/mods/${enc(fileId)}`, change);
export const adminDeleteModFile = (fileId: string) => asOperator("DELETE", `/api/modpack/mods/${enc(fileId)}`);

/** Answer: AdAnswer, read on 2xx only. */
export const adminGetAd = () => asOperator("GET", "/api/ad");

export function adminSaveAd(redirectUrl: string, image?: Blob | null): Promise<Response> {
  const form = new FormData();
  form.append("redirectUrl", redirectUrl);
  if (image) form.append("image", image);
  return asOperator("POST", "/api/ad", form);
}
