// The operator's sign-in and registration screens share one form: a red
// error line, the inputs in order, one button, and the redirect the server's
// registration check asks for.
import { createSignal, For, onMount, Show } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { getCanRegister, type AuthResult } from "../../api/server";
import { errorText } from "../../core/errorText";
import { useScope } from "../../core/scope";
import "./AuthScreen.css";

export interface AuthField {
  name: string;
  type: "text" | "email" | "password";
  placeholder: string;
}

export interface AuthScreenProps {
  screen: string;
  heading: string;
  fields: AuthField[];
  button: string;
  /** Shown when an error answer carries no message. */
  fallbackError: string;
  /** Where to go when the registration check answers this `canRegister`. */
  redirect: (canRegister: unknown) => string | null;
  submit: (values: Record<string, string>) => Promise<AuthResult>;
}

async function readCanRegister(): Promise<{ known: boolean; value?: unknown }> {
  try {
    const res = await getCanRegister();
    if (!res.ok) return { known: false };
    const body: unknown = await res.json();
    const value = body !== null && typeof body === "object" ? (body as { canRegister?: unknown }).canRegister : undefined;
    return { known: true, value };
  } catch {
    return { known: false };
  }
}

export default function AuthScreen(props: AuthScreenProps) {
  const navigate = useNavigate();
  const scope = useScope();
  const values: Record<string, string> = {};
  const [error, setError] = createSignal("");

  onMount(async () => {
    const check = await readCanRegister();
    if (!scope.alive || !check.known) return;
    const target = props.redirect(check.value);
    if (target) navigate(target);
  });

  const onSubmit = async (e: SubmitEvent) => {
    e.preventDefault();
    setError("");
    let result: AuthResult;
    try {
      result = await props.submit({ ...values });
    } catch (reason) {
      // No answer at all: nothing is shown; the label never carries the form's texts.
      console.error(`${props.button} request got no answer:`, errorText(reason));
      return;
    }
    if (!scope.alive) return;
    if (result.error) {
      const message = result.error.message;
      setError(typeof message === "string" && message !== "" ? message : props.fallbackError);
    } else {
      navigate("/admin");
    }
  };

  return (
    <main class="auth-screen" data-screen={props.screen}>
      <h1 style={{ "margin-bottom": "1rem" }}>{props.heading}</h1>
      <form
        onSubmit={onSubmit}
        style={{ display: "flex", "flex-direction": "column", gap: "1rem", "max-width": "300px", margin: "0 auto" }}
      >
        <Show when={error() !== ""}>
          <p class="auth-error">{error()}</p>
        </Show>
        <For each={props.fields}>
          {(field) => (
            <input
              name={field.name}
              type={field.type}
              placeholder={field.placeholder}
              required
              onInput={(e) => (values[field.name] = e.currentTarget.value)}
            />
          )}
        </For>
        <button type="submit">{props.button}</button>
      </form>
      <p style={{ "margin-top": "1rem" }}>
        <a href="/">Back to Home</a>
      </p>
    </main>
  );
}
