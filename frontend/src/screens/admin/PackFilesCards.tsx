// The selected pack's import, installed-files and upload cards.
import { For, Show } from "solid-js";
import type { PackFiles } from "./packFiles";
import { diffMark, filterFiles, shownPath } from "./rules";
import { card, cardHeading, dangerButton, field, primaryButton, secondaryButton } from "./styles";

const th = (width: string, align: "left" | "center" | "right") =>
  ({ width, "text-align": align, color: "var(--zinc-500)", "font-weight": "normal", padding: "0.4rem" }) as const;
// Built outside the markup: inline spreads there lose to the role's own keys.
const filterField = { ...field, width: "200px" };
const rowHeading = { ...cardHeading, "margin-bottom": "0" };
const td = { padding: "0.4rem", "border-bottom": "1px solid var(--zinc-900)" } as const;

function ImportCard(props: { pf: PackFiles }) {
  let input!: HTMLInputElement;
  const pf = props.pf;
  return (
    <div class="admin-import" style={card}>
      <div style={cardHeading}>Modpack Import (.mrpack)</div>
      <button class="import-choose" style={primaryButton} onClick={() => input.click()}>
        {pf.parsing() ? "Parsing…" : "Choose .mrpack file"}
      </button>
      <input
        ref={input}
        id="mrpack-input"
        type="file"
        accept=".mrpack"
        style={{ display: "none" }}
        onChange={(e) => void pf.importFile(e.currentTarget.files?.[0])}
      />
      <Show when={pf.preview()}>
        {(p) => (
          <div
            class="import-preview"
            style={{
              "margin-top": "0.75rem",
              background: "var(--zinc-950)",
              "border-radius": "8px",
              padding: "0.75rem",
              "font-size": "0.85rem",
            }}
          >
            <div style={{ color: "var(--zinc-100)", "font-weight": "600" }}>
              {`${p().name} v${p().version} — ${p().mcVersion} (${p().loader})`}
            </div>
            <div style={{ color: "var(--zinc-400)" }}>{`${(pf.diff() ?? []).length} changes detected`}</div>
            <div class="import-diff" style={{ "max-height": "120px", "overflow-y": "auto", margin: "0.5rem 0" }}>
              <For each={pf.diff() ?? []}>
                {(entry) => {
                  const mark = diffMark(entry.type);
                  return (
                    <div style={{ "font-size": "0.8rem" }}>
                      <span style={{ color: mark.color }}>{mark.sign}</span> {entry.filename}
                    </div>
                  );
                }}
              </For>
            </div>
            <div style={{ display: "flex", gap: "0.5rem" }}>
              <button class="import-apply" style={primaryButton} disabled={pf.applying()} onClick={() => void pf.apply()}>
                {pf.applying() ? "Applying…" : "Apply Import"}
              </button>
              <button class="import-cancel" style={secondaryButton} onClick={() => pf.clearImport()}>
                Cancel
              </button>
            </div>
          </div>
        )}
      </Show>
    </div>
  );
}

function FilesCard(props: { pf: PackFiles }) {
  const pf = props.pf;
  const shown = () => filterFiles(pf.files(), pf.filter());
  return (
    <div class="admin-files" style={card}>
      <div style={{ display: "flex", "justify-content": "space-between", "align-items": "center", gap: "1rem" }}>
        <div style={rowHeading}>{`Installed Files (${pf.files().length})`}</div>
        <input
          class="files-filter"
          style={filterField}
          placeholder="Filter…"
          value={pf.filter()}
          onInput={(e) => pf.setFilter(e.currentTarget.value)}
        />
      </div>
      <div style={{ "margin-top": "0.75rem" }}>
        <Show
          when={!pf.loading()}
          fallback={<div style={{ color: "var(--zinc-500)", "text-align": "center" }}>Loading mods…</div>}
        >
          <table
            style={{ width: "100%", "table-layout": "fixed", "font-size": "0.85rem", "border-collapse": "collapse" }}
          >
            <thead>
              <tr style={{ "border-bottom": "1px solid var(--zinc-800)" }}>
                <th style={th("40%", "left")}>Target Path</th>
                <th style={th("15%", "left")}>Type</th>
                <th style={th("15%", "left")}>Source</th>
                <th style={th("10%", "center")}>Enabled</th>
                <th style={th("10%", "center")}>Optional</th>
                <th style={th("10%", "right")}>Actions</th>
              </tr>
            </thead>
            <tbody>
              <For
                each={shown()}
                fallback={
                  <tr>
                    <td colSpan={6} style={{ ...td, color: "var(--zinc-600)", "text-align": "center" }}>
                      No files found.
                    </td>
                  </tr>
                }
              >
                {(file) => (
                  <tr class="file-row" data-file-id={file.id}>
                    <td
                      class="file-path"
                      title={file.targetPath ?? ""}
                      style={{
                        ...td,
                        color: "var(--zinc-100)",
                        "white-space": "nowrap",
                        overflow: "hidden",
                        "text-overflow": "ellipsis",
                      }}
                    >
                      {shownPath(file)}
                    </td>
                    <td style={{ ...td, color: "var(--zinc-400)" }}>{file.type ?? ""}</td>
                    <td style={{ ...td, color: "var(--zinc-400)" }}>{file.source}</td>
                    <td style={{ ...td, "text-align": "center" }}>
                      <input
                        class="file-enabled"
                        type="checkbox"
                        checked={file.enabled}
                        onChange={(e) => void pf.setSwitch(file, "enabled", e.currentTarget.checked, e.currentTarget)}
                      />
                    </td>
                    <td style={{ ...td, "text-align": "center" }}>
                      <input
                        class="file-optional"
                        type="checkbox"
                        checked={file.optional}
                        onChange={(e) => void pf.setSwitch(file, "optional", e.currentTarget.checked, e.currentTarget)}
                      />
                    </td>
                    <td style={{ ...td, "text-align": "right" }}>
                      <button class="file-remove" style={dangerButton} onClick={() => void pf.remove(file)}>
                        Remove
                      </button>
                    </td>
                  </tr>
                )}
              </For>
            </tbody>
          </table>
        </Show>
      </div>
    </div>
  );
}

function UploadCard(props: { pf: PackFiles }) {
  const pf = props.pf;
  let input!: HTMLInputElement;
  return (
    <div class="admin-upload" style={card}>
      <div style={cardHeading}>Manual Upload</div>
      <div
        class="upload-zone"
        style={{
          border: "2px dashed var(--zinc-800)",
          "border-radius": "8px",
          padding: "2rem",
          "text-align": "center",
          cursor: "pointer",
        }}
        onClick={(e) => {
          if (e.target !== input) input.click();
        }}
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          void pf.upload(e.dataTransfer?.files);
        }}
      >
        <input
          ref={input}
          class="upload-input"
          type="file"
          multiple
          accept=".jar,.zip"
          style={{ display: "none" }}
          onChange={(e) => void pf.upload(e.currentTarget.files)}
        />
        <div style={{ "font-size": "0.9rem", color: pf.uploading() ? "var(--purple-500)" : "var(--zinc-500)" }}>
          {pf.uploading() ? "Uploading…" : "Click to select or drag files here"}
        </div>
        <div style={{ color: "var(--zinc-600)", "font-size": "0.78rem" }}>
          Supports .jar (Mods) and .zip (Resource Packs)
        </div>
      </div>
    </div>
  );
}

export default function PackFilesCards(props: { pf: PackFiles }) {
  return (
    <>
      <ImportCard pf={props.pf} />
      <FilesCard pf={props.pf} />
      <UploadCard pf={props.pf} />
    </>
  );
}
