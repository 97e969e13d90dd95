// The advertisement tab: the banner's link and image on the server.
import { onMount } from "solid-js";
import { adImageUrl } from "../../api/server";
import type { AdSettings } from "./adSettings";
import { card, field, primaryButton } from "./styles";

const label = { display: "block", color: "var(--zinc-400)", "margin-bottom": "0.4rem" } as const;

export default function AdsTab(props: { ad: AdSettings }) {
  onMount(() => void props.ad.load());
  return (
    <div
      class="admin-ads"
      style={{ "max-width": "800px", margin: "0 auto", padding: "2rem", color: "var(--zinc-100)", width: "100%" }}
    >
      <h2 style={{ "margin-bottom": "1.5rem" }}>Configuración del Banner Publicitario</h2>
      <div style={{ ...card, display: "flex", "flex-direction": "column", gap: "1.5rem" }}>
        <div>
          <label style={label}>Enlace de Redirección (Al hacer clic en el anuncio)</label>
          <input
            class="ad-link"
            type="url"
            style={field}
            placeholder="https://tienda.hollowfen.net"
            value={props.ad.link()}
            onInput={(e) => props.ad.setLink(e.currentTarget.value)}
          />
        </div>
        <div>
          <label style={label}>Subir Imagen (.png, .jpg, .gif)</label>
          <input
            class="ad-image"
            type="file"
            accept="image/*"
            style={{ color: "var(--zinc-100)", width: "100%", background: "transparent", "box-shadow": "none" }}
            onChange={(e) => props.ad.setImage(e.currentTarget.files?.[0] ?? null)}
          />
          <p style={{ "font-size": "0.8rem", color: "var(--zinc-500)", "margin-top": "0.4rem" }}>
            Solo se reemplazará la imagen si seleccionas un archivo nuevo.
          </p>
        </div>
        <div style={{ display: "flex", gap: "1rem", "align-items": "center" }}>
          <button class="ad-save" style={primaryButton} disabled={props.ad.saving()} onClick={() => void props.ad.save()}>
            {props.ad.saving() ? "Guardando..." : "Guardar Anuncio"}
          </button>
          <a
            href={adImageUrl()}
            target="_blank"
            rel="noopener noreferrer"
            style={{ color: "var(--purple-500)", "text-decoration": "none", "font-size": "0.9rem", "font-weight": 500 }}
          >
            Ver Imagen Actual
          </a>
        </div>
      </div>
    </div>
  );
}
